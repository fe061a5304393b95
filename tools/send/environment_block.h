#pragma once
// The environment a command of the user's (--exec) starts with on Windows:
// the sender's own, as the system keeps it in UTF-16, with the frame's
// variables set over it. Made whole, rather than set in the sender itself,
// so that every inherited value reaches the command as it stands.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// `inherited` is an environment block as GetEnvironmentStringsW gives it:
// NAME=value strings, each ended by a zero, the block by one more (an empty
// block is a lone zero, or nothing). Gives such a block with each of `set`
// (UTF-8 names and values) in it: a variable of that name, in any letter
// case, is replaced, and a new one goes where its name sorts among the
// others (Windows keeps the block sorted by name, letter case aside). The
// entries Windows keeps for each drive's current folder ("=C:=C:\lab")
// stay as they are.
std::u16string environmentBlockWith(std::u16string_view inherited,
                                    const std::vector<std::pair<std::string, std::string>>& set);

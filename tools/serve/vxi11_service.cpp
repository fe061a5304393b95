#include "tools/serve/vxi11_service.h"

bool answerRpcCall(Vxi11Service* service, RpcProgram program, int owner, std::string_view call, std::string* reply) {
  const PortMapping core{kVxi11CoreProgram, kVxi11CoreVersion, kIpProtoTcp, service->corePort};
  const RpcProgramEntry entry = program == RpcProgram::Portmapper ? portmapperProgram(&core) : vxi11CoreProgram(service);
  return answerOncRpcCall(&entry, 1, owner, call, reply);
}

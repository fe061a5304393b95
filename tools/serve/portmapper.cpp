/*
 * Answers GETPORT from a single PortMapping, through the handler that portmapperProgram puts in
 * the RPC table.
 */
#include "tools/serve/portmapper.h"

namespace {

RpcOutcome call(void* context, int, uint32_t procedure, XdrReader* args, std::string* results) {
  if (procedure != kPortmapperGetPort) return RpcOutcome::NoSuchProcedure;
  const PortMapping& mapping = *static_cast<const PortMapping*>(context);
  const uint32_t program = args->u32();
  const uint32_t version = args->u32();
  const uint32_t protocol = args->u32();
  args->u32();  // port: ignored
  if (!args->ok()) return RpcOutcome::GarbageArguments;
  const bool mapped = program == mapping.program && version == mapping.version && protocol == mapping.protocol;
  uint16_t port = 0;
  // nextPort is called only on a match, so a query for another program uses up no turn.
  if (mapped) port = mapping.nextPort != nullptr ? mapping.nextPort(mapping.nextPortContext) : mapping.port;
  putXdrU32(results, port);
  return RpcOutcome::Done;
}

}  // namespace

// The entry keeps the pointer, so the mapping must outlive it; call() only reads through it.
RpcProgramEntry portmapperProgram(const PortMapping* mapping) {
  return RpcProgramEntry{kPortmapperProgram, kPortmapperVersion, call, const_cast<PortMapping*>(mapping)};
}

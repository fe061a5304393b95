/*
 * Serves one RPC program per listener, the core channel's or a portmapper with a single mapping,
 * and answers the call against that program alone.
 */
#include "tools/serve/vxi11_service.h"

#include "tools/serve/core_port_pool.h"

bool answerRpcCall(Vxi11Service* service, RpcProgram program, int owner, std::string_view call, std::string* reply) {
  PortMapping core{kVxi11CoreProgram, kVxi11CoreVersion, kIpProtoTcp, service->corePort, nullptr, nullptr};
  // Only UDP callers get ports in turn; over TCP the mapping keeps corePort.
  if (program == RpcProgram::PortmapperOverUdp && service->corePorts != nullptr) {
    core.nextPort = [](void* pool) { return nextCorePort(static_cast<CorePortPool*>(pool)); };
    core.nextPortContext = service->corePorts;
  }
  const RpcProgramEntry entry = program == RpcProgram::Core ? vxi11CoreProgram(service) : portmapperProgram(&core);
  return answerOncRpcCall(&entry, 1, owner, call, reply);
}

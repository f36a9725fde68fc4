/*
 * Each call builds a short-lived OutputContext over the session's assembly and hands it to the
 * writer, so no output state is kept here between calls and the writer's result is returned
 * unchanged.
 */
#include "ide/EmulatorSidePages.h"

#include "assembler/Assembly.h"
#include "ide/EmulationSession.h"
#include "output/Writers.h"

namespace tarn {

MemoryExportResult ExportSessionMemory(EmulationSession& Session, const MemoryExportFields& F) {
  OutputContext ctx(Session.assembly());
  return ExportMemory(ctx, F);
}

int WriteSessionCpmHostFiles(EmulationSession& Session, const std::vector<std::string>& Paths,
                             const std::string& Drive) {
  OutputContext ctx(Session.assembly());
  return WriteHostFilesToCpmImage(ctx, Paths, Drive);
}

}  // namespace tarn

// corvanta-tool: inspection and conversion of the terminal's files and formats.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Commands.h"
#include "Public/UAppFolder.h"

namespace {
// Usage text always goes to stderr, even for --help, so stdout holds only command output.
void Usage() {
  std::fputs(
      "usage: corvanta-tool <command> ... | --version\n"
      "  lng build <source.tsv>... <out.lng> a language file from its UTF-8 sources\n"
      "  lng dump <file.lng>                 ClassId, ResID, text as TSV in file order\n"
      "  dst build <source.ini> <out.dst> [--soft-title FILE] [--comp-title FILE]\n"
      "                                      a distribution profile from its source\n"
      "  dst dump <file.dst>                 name=value in wire order, then the pictures\n"
      "  record classes                      list the registered record classes\n"
      "  record fields <Class>               properties in wire order: <name> <type>\n"
      "  record encode <Class> '<json>'      the record as lowercase hex\n"
      "  record decode <Class> <hex>         the record as one JSON object\n"
      "  session --host H --trade-port P --tick-port P --history-port P --user U\n"
      "          --password P [--type 0|1] [--seconds N] [--buy|--sell SYMBOL LOTS]\n"
      "          [--report statement|activity --from DATE --to DATE --out FILE]\n"
      "                                      a headless session against a dealer\n"
      "  formula compile (--text T | --file F)              the compiled program\n"
      "  formula run (--text T | --file F) (--bars FILE.csv | --ticks FILE.csv | both)\n"
      "          [--full] [--series A,B] [--outputs]\n"
      "      [--ticks FILE.csv [--full]]   then each tick ('=' last bar, '+' new bar)\n"
      "  formula bin dump FILE.bin                          formula text and series\n",
      stderr);
}
}  // namespace

int main(int argc, char** argv) {
  // With no command the tool prints usage and exits with status 2, while --help or -h exits with
  // 0; for example, "corvanta-tool" alone returns 2.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    Usage();
    return argc < 2 ? 2 : 0;
  }
  // A true result from AnswerVersionRequest ends the run with status 0 before any record class is
  // registered.
  if (AnswerVersionRequest(argc, argv, "corvanta-tool")) return 0;
  // Registration runs once here, before any command handler is called.
  RegisterAllRecords();
  // The first argument is matched exactly and case-sensitively against these names.
  const std::map<std::string, int (*)(const Args&)> commands = {
      {"record", RecordCommand},
      {"lng", LngCommand},
      {"dst", DstCommand},
      {"session", SessionCommand},
      {"formula", FormulaCommand},
  };
  auto it = commands.find(argv[1]);
  // An unknown command gets the same status 2 as a missing one, after its name is echoed.
  if (it == commands.end()) {
    std::fprintf(stderr, "corvanta-tool: unknown command \"%s\"\n", argv[1]);
    Usage();
    return 2;
  }
  // The handler sees only the arguments after the command name, and its return value becomes the
  // exit status; "corvanta-tool lng dump a.lng" passes "dump" and "a.lng" to LngCommand.
  return it->second(Args(argv + 2, argv + argc));
}

// ostrel-xmlcheck: the command-line checker. Everything but the process seams is in run().
#include "apps/ostrel-xmlcheck/xmlcheck.h"
#include "platform/process/allocator.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  ostrel::process::tuneAllocatorForTrees();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return ostrel::xmlcheck::run(args, std::getenv("OSTREL_SCHEMES_DIR"), std::cout, std::cerr,
                               ::isatty(STDERR_FILENO) == 1);
}

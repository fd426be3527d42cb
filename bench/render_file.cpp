// ostrel-render-file TEMPLATE DOCUMENT PAGE: renders one page through the renderer plugin, created
// by its identifier as the viewer creates it (the plugin folder beside the build's bin/, or
// $OSTREL_PLUGIN_PATH). Exit status 0 when the page was written, 1 when the render failed, 2 when
// the renderer could not be created. For the side-by-side benchmark bench/render_bench.py.

#include "platform/activation/activation.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s TEMPLATE DOCUMENT PAGE\n", argv[0]);
    return 2;
  }
  ostrel::activation::ActivationError error;
  std::unique_ptr<ostrel::activation::PluginObject> renderer =
      ostrel::activation::createObject("HtmlTemplateX.Render", error);
  if (!renderer || renderer->api().render_file == nullptr) {
    std::fprintf(stderr, "%d: %s\n", error.number, error.description.c_str());
    return 2;
  }
  OstrelCallError callError{};
  if (renderer->api().render_file(argv[1], argv[2], argv[3], &callError) == 0) {
    callError.description[sizeof callError.description - 1] = '\0';
    std::fprintf(stderr, "%s\n", callError.description);
    return 1;
  }
  return 0;
}

/* A saver plugin that fails: it leaves a torn file at the target, then reports an I/O error.
 * The component must report the failure and still write the document in full by itself. */
#include "platform/activation/plugin_abi.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

static int saveXmlString(const char* xml, size_t xml_len, const char* path,
                         OstrelCallError* error) {
  FILE* file = fopen(path, "wb");
  if (file) {
    fwrite(xml, 1, xml_len / 2, file);
    fclose(file);
  }
  error->number = 0;
  error->system_errno = EIO;
  snprintf(error->description, sizeof error->description, "%s",
           "test saver: simulated write failure");
  return 0;
}

static const OstrelPluginInterface kInterface = {
    OSTREL_PLUGIN_ABI_VERSION,
    sizeof(OstrelPluginInterface),
    "OstrelXMLUtils.XMLUtilsSrv",
    saveXmlString,
    NULL,
    NULL,
};

const OstrelPluginInterface* ostrel_plugin_entry(void) { return &kInterface; }

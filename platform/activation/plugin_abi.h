#ifndef OSTREL_PLATFORM_ACTIVATION_PLUGIN_ABI_H
#define OSTREL_PLATFORM_ACTIVATION_PLUGIN_ABI_H
/* The C interface between the component and its optional plugins. A plugin is a shared object
 * named after its programmatic identifier ("OstrelXMLUtils.XMLUtilsSrv.so") that exports one
 * function, ostrel_plugin_entry, answering a table of operations. A plugin fills the operations
 * it offers and leaves the others NULL. The table only grows: new members go at the end, and
 * struct_size tells the host which members a plugin knows of. Nothing a plugin does may throw
 * across this boundary. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OSTREL_PLUGIN_ABI_VERSION 1u
#define OSTREL_PLUGIN_ENTRY_NAME "ostrel_plugin_entry"

/* The C interface keeps the C names. NOLINTBEGIN(readability-identifier-naming) */

/* An error an operation raises: number is the component's error number, or 0 with
 * system_errno set to let the host number it from the errno value; description is a
 * NUL-terminated UTF-8 text. An operation that raises nothing leaves number and system_errno 0. */
typedef struct OstrelCallError {
  int32_t number;
  int32_t system_errno;
  char description[1024];
} OstrelCallError;

typedef struct OstrelPluginInterface {
  uint32_t abi_version; /* OSTREL_PLUGIN_ABI_VERSION */
  uint32_t struct_size; /* sizeof(OstrelPluginInterface) as the plugin was built */
  const char* identifier;

  /* The XML saver: writes the XML text (UTF-8, xml_len bytes) to path. Nonzero when the file now
   * holds the document. */
  int (*save_xml_string)(const char* xml, size_t xml_len, const char* path, OstrelCallError* error);

  /* The HTML template renderer: renders the document file through the template file into the
   * page file. Nonzero when the page was written. */
  int (*render_file)(const char* template_path, const char* document_path, const char* page_path,
                     OstrelCallError* error);

  /* The renderer as render_file, given up as soon as it can when stop_requested (called on the
   * rendering thread, often, with stop_context) answers nonzero; then it writes no page and its
   * error description says that it was stopped. */
  int (*render_file_stoppable)(const char* template_path, const char* document_path,
                               const char* page_path, int (*stop_requested)(void* stop_context),
                               void* stop_context, OstrelCallError* error);
} OstrelPluginInterface;

typedef const OstrelPluginInterface* (*OstrelPluginEntry)(void);

/* Defined by each plugin. */
__attribute__((visibility("default"))) const OstrelPluginInterface* ostrel_plugin_entry(void);

/* NOLINTEND(readability-identifier-naming) */

#ifdef __cplusplus
}
#endif

#endif

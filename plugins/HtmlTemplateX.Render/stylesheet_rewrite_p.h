#pragma once
// Rewrites of a stylesheet's XPath expressions that libxslt evaluates in time quadratic in the
// document into equivalent ones, made on the stylesheet's tree before it is compiled. Each
// rewrite is an equivalence; an expression or an element the rewriter does not understand is
// left as written, and so is a stylesheet whose nodes may come from more than one document.

#include <libxml/tree.h>

#include <string>

namespace ostrel::render {

// The namespace of the functions the rewritten expressions call.
inline constexpr const char* kRewriteNamespace = "urn:ostrel:render:rewrite";

// Rewrites the stylesheet's tree in place; returns the number of expressions and elements
// rewritten (0: the tree is as it was).
int rewriteStylesheet(xmlDocPtr stylesheet);

// Registers the functions of kRewriteNamespace with libxslt (once per process).
void registerRewriteFunctions();

// The cache of the functions, kept for one transformation on the thread that runs it.
class RewriteCache;
class ActiveRewriteCache {
public:
  explicit ActiveRewriteCache(xmlDocPtr source);
  ~ActiveRewriteCache();
  ActiveRewriteCache(const ActiveRewriteCache&) = delete;
  ActiveRewriteCache& operator=(const ActiveRewriteCache&) = delete;

private:
  RewriteCache* m_cache;
  RewriteCache* m_previous;
};

}  // namespace ostrel::render

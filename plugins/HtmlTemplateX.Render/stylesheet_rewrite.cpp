// The rewrites, each an equivalence (c is the context node, D the source document):
// 1. "..//..//R" = "(../.. | parent::node()[not(..)])//R": the grandparent's subtree when c has
// one, else
//    the parent's, as the original's parents of the parent's descendants give.
// 2. An absolute path whose steps hold no variable, no current() and only the core functions
//    (its prefix up to the first step that does) = a global variable of the same path: its
//    value does not depend on the context, as long as the context is in D.
// 3. "..//Q" and "..//..//Q" (Q a name) = the nodes of the global "//Q" that are descendants of
//    c's parent (of the base of rule 1), which the index of D's document order finds directly.
// 4. "//Q[P]" with a variable in P = "$q[P]" when every Q of D has one parent ($q the global
//    "//Q"; the predicates count the same siblings), else the path as written.
// 5. "count(E/preceding-sibling::*[name()=$v])" = the number of element siblings named $v that
//    precede the last node of E under each parent, counted from an index of the parent.
// 6. <for-each select="S"><if test="T">B</if></for-each> = <for-each select="(S)[T]">B</for-each>
//    when B never asks for the position or the size of the loop's list (no position(), last()
//    or call-template in B) and T holds no current(): T's position() and last() are the same
//    in the predicate of the node list as in the loop over it.
// 7. "node()/parent::*" = "self::*[node()]": the parent of c's children is c, when it has any.
// 8. "$v[position() = E]" and "$v[position() >= A and position() <= B]" (E, A, B made of
//    variables, numbers and arithmetic: the same for every node) = the nodes of $v at those
//    positions, taken directly.
// Rules 2 to 5 hold while every context node is in D: only where the stylesheet reaches no
// other document (no document(), no extension function, no path into a result tree fragment).

#include "stylesheet_rewrite_p.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel::render {
namespace {

constexpr const char* kXslNamespace = "http://www.w3.org/1999/XSL/Transform";
constexpr const char* kFunctionPrefix = "ostrel-rw";
constexpr const char* kVariablePrefix = "ostrel-rw.";
constexpr const char* kSelfWithChildren = "self::*[node()]";

// ---- XPath tokens -----------------------------------------------------------------------------

enum class Kind {
  Name,  // a QName, "prefix:*" or an operator name
  Star,  // "*": a name test or the multiplication
  Number,
  Literal,
  Variable,  // "$" QName
  LParen,
  RParen,
  LBracket,
  RBracket,
  Slash,
  DoubleSlash,
  Dot,
  DoubleDot,
  At,
  Comma,
  Axis,      // "::"
  Operator,  // = != < <= > >= + - |
};

struct Token {
  Kind kind;
  std::size_t begin;
  std::size_t end;
  std::string text;
  bool operatorName = false;  // a Name or Star that is an operator here
};

bool nameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool nameChar(unsigned char c) {
  return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Whether a token before a Name or "*" makes it an operator.
bool makesOperator(const Token& previous) {
  switch (previous.kind) {
    case Kind::At:
    case Kind::Axis:
    case Kind::LParen:
    case Kind::LBracket:
    case Kind::Comma:
    case Kind::Operator:
    case Kind::Slash:
    case Kind::DoubleSlash:
      return false;
    case Kind::Name:
    case Kind::Star:
      return !previous.operatorName;
    default:
      return true;
  }
}

bool lex(const std::string& text, std::vector<Token>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token token{Kind::Operator, i, i + 1, {}};
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(static_cast<char>(c), i + 1);
      if (close == std::string::npos) return false;
      token.kind = Kind::Literal;
      token.end = close + 1;
    } else if (std::isdigit(c) != 0 ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      std::size_t j = i;
      while (j < n && (std::isdigit(static_cast<unsigned char>(text[j])) != 0 || text[j] == '.'))
        ++j;
      token.kind = Kind::Number;
      token.end = j;
    } else if (c == '$' || nameStart(c)) {
      std::size_t j = c == '$' ? i + 1 : i;
      if (j >= n || !nameStart(static_cast<unsigned char>(text[j]))) return false;
      while (j < n && nameChar(static_cast<unsigned char>(text[j]))) ++j;
      if (j + 1 < n && text[j] == ':' && text[j + 1] != ':') {
        if (text[j + 1] == '*' && c != '$') {
          j += 2;
        } else if (nameStart(static_cast<unsigned char>(text[j + 1]))) {
          j += 1;
          while (j < n && nameChar(static_cast<unsigned char>(text[j]))) ++j;
        } else {
          return false;
        }
      }
      token.kind = c == '$' ? Kind::Variable : Kind::Name;
      token.end = j;
    } else {
      const char next = i + 1 < n ? text[i + 1] : '\0';
      switch (c) {
        case '(':
          token.kind = Kind::LParen;
          break;
        case ')':
          token.kind = Kind::RParen;
          break;
        case '[':
          token.kind = Kind::LBracket;
          break;
        case ']':
          token.kind = Kind::RBracket;
          break;
        case ',':
          token.kind = Kind::Comma;
          break;
        case '@':
          token.kind = Kind::At;
          break;
        case '*':
          token.kind = Kind::Star;
          break;
        case '/':
          token.kind = next == '/' ? Kind::DoubleSlash : Kind::Slash;
          token.end = next == '/' ? i + 2 : i + 1;
          break;
        case '.':
          token.kind = next == '.' ? Kind::DoubleDot : Kind::Dot;
          token.end = next == '.' ? i + 2 : i + 1;
          break;
        case ':':
          if (next != ':') return false;
          token.kind = Kind::Axis;
          token.end = i + 2;
          break;
        case '!':
          if (next != '=') return false;
          token.end = i + 2;
          break;
        case '<':
        case '>':
          token.end = next == '=' ? i + 2 : i + 1;
          break;
        case '=':
        case '+':
        case '-':
        case '|':
          break;
        default:
          return false;
      }
    }
    token.text = text.substr(token.begin, token.end - token.begin);
    if ((token.kind == Kind::Name || token.kind == Kind::Star) && !tokens.empty())
      token.operatorName = makesOperator(tokens.back());
    tokens.push_back(std::move(token));
    i = token.end;
  }
  return true;
}

bool isKind(const std::vector<Token>& t, std::size_t i, Kind kind) {
  return i < t.size() && t[i].kind == kind;
}

// Whether an operand may start at token i: the start, after "(", "[", "," or an operator.
bool operandStart(const std::vector<Token>& t, std::size_t i) {
  if (i == 0) return true;
  const Token& p = t[i - 1];
  return p.kind == Kind::LParen || p.kind == Kind::LBracket || p.kind == Kind::Comma ||
         p.kind == Kind::Operator ||
         ((p.kind == Kind::Name || p.kind == Kind::Star) && p.operatorName);
}

// The token after the bracket or parenthesis that opens at i; t.size() + 1 when unbalanced.
std::size_t afterGroup(const std::vector<Token>& t, std::size_t i) {
  int depth = 0;
  for (std::size_t j = i; j < t.size(); ++j) {
    if (t[j].kind == Kind::LBracket || t[j].kind == Kind::LParen) ++depth;
    if (t[j].kind == Kind::RBracket || t[j].kind == Kind::RParen) {
      if (--depth == 0) return j + 1;
    }
  }
  return t.size() + 1;
}

bool nodeType(const std::string& name) {
  return name == "node" || name == "text" || name == "comment" || name == "processing-instruction";
}

// The core functions whose value depends on nothing but their arguments and the context node,
// position and size.
bool pureFunction(const std::string& name) {
  static const std::set<std::string> kPure = {"last",
                                              "position",
                                              "count",
                                              "local-name",
                                              "namespace-uri",
                                              "name",
                                              "string",
                                              "concat",
                                              "starts-with",
                                              "contains",
                                              "substring-before",
                                              "substring-after",
                                              "substring",
                                              "string-length",
                                              "normalize-space",
                                              "translate",
                                              "boolean",
                                              "not",
                                              "true",
                                              "false",
                                              "lang",
                                              "number",
                                              "sum",
                                              "floor",
                                              "ceiling",
                                              "round"};
  return kPure.count(name) != 0;
}

// One step from i ("."/".."/[axis::|@]test[predicates]); the token after it, or 0 when there is
// no step there.
std::size_t parseStep(const std::vector<Token>& t, std::size_t i) {
  if (isKind(t, i, Kind::Dot) || isKind(t, i, Kind::DoubleDot)) return i + 1;
  if (isKind(t, i, Kind::At)) {
    ++i;
  } else if (isKind(t, i, Kind::Name) && isKind(t, i + 1, Kind::Axis)) {
    i += 2;
  }
  if (isKind(t, i, Kind::Star)) {
    ++i;
  } else if (isKind(t, i, Kind::Name) && !t[i].operatorName) {
    if (isKind(t, i + 1, Kind::LParen)) {
      if (!nodeType(t[i].text)) return 0;
      std::size_t close = afterGroup(t, i + 1);
      if (close > t.size()) return 0;
      i = close;
    } else {
      ++i;
    }
  } else {
    return 0;
  }
  while (isKind(t, i, Kind::LBracket)) {
    std::size_t close = afterGroup(t, i);
    if (close > t.size()) return 0;
    i = close;
  }
  return i;
}

// The tokens [from, to) hold no variable, no current() and only pure functions.
bool contextFree(const std::vector<Token>& t, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (t[i].kind == Kind::Variable) return false;
    if (t[i].kind == Kind::Name && isKind(t, i + 1, Kind::LParen) && !t[i].operatorName &&
        !nodeType(t[i].text) && !pureFunction(t[i].text))
      return false;
  }
  return true;
}

// ---- the stylesheet --------------------------------------------------------------------------

bool isXsl(xmlNodePtr node, const char* name = nullptr) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
         node->ns->href != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXslNamespace) == 0 &&
         (name == nullptr || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0);
}

std::string attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::string();
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool hasAttribute(xmlNodePtr node, const char* name) {
  return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr) != nullptr;
}

void setAttribute(xmlNodePtr node, const char* name, const std::string& value) {
  xmlSetNsProp(node, nullptr, reinterpret_cast<const xmlChar*>(name),
               reinterpret_cast<const xmlChar*>(value.c_str()));
}

template <typename F>
void forEachElement(xmlNodePtr node, F&& visit) {
  for (xmlNodePtr child = node; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    visit(child);
    forEachElement(child->children, visit);
  }
}

// The namespace a prefix names at the node; "" for none.
std::string namespaceOf(xmlDocPtr doc, xmlNodePtr node, const std::string& prefix) {
  xmlNsPtr ns = xmlSearchNs(doc, node, reinterpret_cast<const xmlChar*>(prefix.c_str()));
  return ns != nullptr && ns->href != nullptr ? reinterpret_cast<const char*>(ns->href) : "";
}

// The attributes of the XSLT elements of a template body that hold expressions.
bool expressionAttribute(xmlNodePtr element, const char* name) {
  if (!isXsl(element)) return false;
  const char* local = reinterpret_cast<const char*>(element->name);
  if (std::strcmp(name, "test") == 0)
    return std::strcmp(local, "if") == 0 || std::strcmp(local, "when") == 0;
  if (std::strcmp(name, "select") != 0) return false;
  for (const char* selecting : {"value-of", "for-each", "apply-templates", "copy-of", "variable",
                                "param", "with-param", "sort"}) {
    if (std::strcmp(local, selecting) == 0) return true;
  }
  return false;
}

std::string attributeText(xmlAttrPtr a) {
  // An attribute's value is one text node but where it holds entity references.
  if (a->children != nullptr && a->children->next == nullptr &&
      a->children->type == XML_TEXT_NODE && a->children->content != nullptr)
    return reinterpret_cast<const char*>(a->children->content);
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
  std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Whether the text calls document() or a function with a prefix (an extension function).
bool callsOutside(std::string_view text) {
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    std::size_t end = open;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                       text[end - 1] == '\r'))
      --end;
    std::size_t start = end;
    while (start > 0 &&
           (nameChar(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == ':'))
      --start;
    std::string_view name = text.substr(start, end - start);
    const std::size_t axis = name.rfind("::");
    if (axis != std::string_view::npos) name.remove_prefix(axis + 2);
    if (name == "document" || name.find(':') != std::string_view::npos) return true;
  }
  return false;
}

// The same for an attribute's value.
bool attributeCallsOutside(xmlAttrPtr a) {
  if (a->children != nullptr && a->children->next == nullptr &&
      a->children->type == XML_TEXT_NODE && a->children->content != nullptr)
    return callsOutside(reinterpret_cast<const char*>(a->children->content));
  return callsOutside(attributeText(a));
}

// Whether any node a stylesheet handles may come from another document than the source: an
// import or include, a call of document() or of any extension function, or a path or loop over
// a variable that may hold a result tree fragment.
bool reachesOtherDocuments(xmlNodePtr root) {
  bool other = false;
  std::set<std::string> fragments;
  forEachElement(root, [&](xmlNodePtr e) {
    if (isXsl(e, "import") || isXsl(e, "include")) other = true;
    if ((isXsl(e, "variable") || isXsl(e, "param") || isXsl(e, "with-param")) &&
        !hasAttribute(e, "select"))
      fragments.insert(attribute(e, "name"));
    for (xmlAttrPtr a = e->properties; a != nullptr; a = a->next) {
      if (attributeCallsOutside(a)) other = true;
    }
  });
  if (other) return true;
  // A variable bound to another that may hold a fragment may hold one too.
  std::vector<Token> t;
  std::vector<std::pair<std::string, std::vector<std::string>>> bindings;
  forEachElement(root, [&](xmlNodePtr e) {
    if (!(isXsl(e, "variable") || isXsl(e, "param") || isXsl(e, "with-param")) ||
        !hasAttribute(e, "select"))
      return;
    const std::string select = attribute(e, "select");
    if (select.find('$') == std::string::npos) return;
    if (!lex(select, t)) {
      other = true;
      return;
    }
    std::vector<std::string> uses;
    for (const Token& token : t) {
      if (token.kind == Kind::Variable) uses.push_back(token.text.substr(1));
    }
    if (!uses.empty()) bindings.emplace_back(attribute(e, "name"), std::move(uses));
  });
  for (bool grown = true; grown && !other;) {
    grown = false;
    for (const auto& [name, uses] : bindings) {
      if (fragments.count(name) != 0) continue;
      for (const std::string& use : uses) {
        if (fragments.count(use) != 0) {
          fragments.insert(name);
          grown = true;
          break;
        }
      }
    }
  }
  forEachElement(root, [&](xmlNodePtr e) {
    for (const char* name : {"select", "test"}) {
      if (!expressionAttribute(e, name) || !hasAttribute(e, name)) continue;
      const std::string text = attribute(e, name);
      if (text.find('$') == std::string::npos) continue;
      if (!lex(text, t)) {
        other = true;
        continue;
      }
      const bool loop =
          (isXsl(e, "for-each") || isXsl(e, "apply-templates")) && std::strcmp(name, "select") == 0;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Variable && fragments.count(t[i].text.substr(1)) != 0 &&
            (loop || isKind(t, i + 1, Kind::Slash) || isKind(t, i + 1, Kind::DoubleSlash) ||
             isKind(t, i + 1, Kind::LBracket)))
          other = true;
      }
    }
  });
  return other;
}

struct Replacement {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

class Rewriter {
public:
  explicit Rewriter(xmlDocPtr doc) : m_doc(doc), m_root(xmlDocGetRootElement(doc)) {}

  int run() {
    if (m_root == nullptr || (!isXsl(m_root, "stylesheet") && !isXsl(m_root, "transform")))
      return 0;
    if (xmlSearchNs(m_doc, m_root, reinterpret_cast<const xmlChar*>(kFunctionPrefix)) != nullptr)
      return 0;
    const bool oneDocument = !reachesOtherDocuments(m_root);
    forEachElement(m_root->children, [&](xmlNodePtr e) {
      if (isXsl(e, "variable") || isXsl(e, "param")) m_names.insert(attribute(e, "name"));
    });
    std::vector<xmlNodePtr> loops;
    forEachElement(m_root->children, [&](xmlNodePtr e) {
      if (isXsl(e, "for-each")) loops.push_back(e);
    });
    for (xmlNodePtr loop : loops) m_count += foldFilterIntoLoop(loop) ? 1 : 0;
    for (xmlNodePtr top = m_root->children; top != nullptr; top = top->next) {
      // Global variables are evaluated once already.
      if (top->type != XML_ELEMENT_NODE || isXsl(top, "variable") || isXsl(top, "param") ||
          isXsl(top, "key"))
        continue;
      const auto rewrite = [&](xmlNodePtr e) {
        for (const char* name : {"select", "test"}) {
          if (!expressionAttribute(e, name) || !hasAttribute(e, name)) continue;
          std::string text = attribute(e, name);
          // A second pass sees the variables the first one made (rule 8 applies to them).
          bool rewritten = rewriteExpression(e, text, oneDocument);
          rewritten = rewriteExpression(e, text, oneDocument) || rewritten;
          if (rewritten) {
            setAttribute(e, name, text);
            ++m_count;
          }
        }
      };
      rewrite(top);
      forEachElement(top->children, rewrite);
    }
    addGlobals();
    return m_count;
  }

private:
  // Rule 6.
  bool foldFilterIntoLoop(xmlNodePtr loop) {
    if (!hasAttribute(loop, "select") || xmlNodeGetSpacePreserve(loop) == 1) return false;
    xmlNodePtr filter = nullptr;
    for (xmlNodePtr child = loop->children; child != nullptr; child = child->next) {
      if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) continue;
      if (filter != nullptr || !isXsl(child, "if")) return false;
      filter = child;
    }
    if (filter == nullptr || !hasAttribute(filter, "test")) return false;
    const std::string test = attribute(filter, "test");
    std::vector<Token> t;
    if (!lex(test, t) || !lex(attribute(loop, "select"), t)) return false;
    if (test.find("current") != std::string::npos) return false;
    bool asksPosition = false;
    forEachElement(filter->children, [&](xmlNodePtr e) {
      if (isXsl(e, "call-template") || isXsl(e, "apply-imports")) asksPosition = true;
      for (xmlAttrPtr a = e->properties; a != nullptr; a = a->next) {
        const std::string text = attributeText(a);
        if (text.find("position") != std::string::npos || text.find("last") != std::string::npos)
          asksPosition = true;
      }
    });
    if (asksPosition) return false;
    setAttribute(loop, "select", "(" + attribute(loop, "select") + ")[" + test + "]");
    while (filter->children != nullptr) {
      xmlNodePtr child = filter->children;
      xmlUnlinkNode(child);
      xmlAddPrevSibling(filter, child);
    }
    xmlUnlinkNode(filter);
    xmlFreeNode(filter);
    return true;
  }

  // Whether the prefixes of the names in [from, to) mean at the element what they mean at the
  // stylesheet's element, where the global variables stand.
  bool samePrefixes(xmlNodePtr element, const std::vector<Token>& t, std::size_t from,
                    std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (t[i].kind != Kind::Name) continue;
      const std::size_t colon = t[i].text.find(':');
      if (colon == std::string::npos) continue;
      const std::string prefix = t[i].text.substr(0, colon);
      const std::string here = namespaceOf(m_doc, element, prefix);
      if (here.empty() || here != namespaceOf(m_doc, m_root, prefix)) return false;
    }
    return true;
  }

  // The global variable holding the path; its reference.
  std::string global(const std::string& path) {
    auto found = m_globals.find(path);
    if (found != m_globals.end()) return "$" + found->second;
    std::string name;
    do {
      name = kVariablePrefix + std::to_string(++m_lastGlobal);
    } while (m_names.count(name) != 0);
    m_globals.emplace(path, name);
    m_globalOrder.push_back(path);
    return "$" + name;
  }

  std::string functionName(const char* local) {
    m_usesFunctions = true;
    return std::string(kFunctionPrefix) + ":" + local;
  }

  bool rewriteExpression(xmlNodePtr element, std::string& text, bool oneDocument) {
    // Every rule starts at a "/" or at count().
    if (text.find('/') == std::string::npos && text.find("count") == std::string::npos)
      return false;
    std::vector<Token> t;
    if (!lex(text, t)) return false;
    std::vector<Replacement> replacements;
    std::size_t i = 0;
    while (i < t.size()) {
      const std::size_t next = rewriteAt(element, t, i, text, oneDocument, replacements);
      i = next > i ? next : i + 1;
    }
    if (replacements.empty()) return false;
    std::string out;
    std::size_t at = 0;
    for (const Replacement& r : replacements) {
      out.append(text, at, r.begin - at);
      out += r.text;
      at = r.end;
    }
    out.append(text, at, std::string::npos);
    text = std::move(out);
    return true;
  }

  std::string span(const std::vector<Token>& t, const std::string& text, std::size_t from,
                   std::size_t to) {
    return text.substr(t[from].begin, t[to - 1].end - t[from].begin);
  }

  // A rewrite of the expression at token i; the token after what it replaced, or i when none.
  std::size_t rewriteAt(xmlNodePtr element, const std::vector<Token>& t, std::size_t i,
                        const std::string& text, bool oneDocument, std::vector<Replacement>& out) {
    if (!operandStart(t, i)) return i;
    // Rule 5: count(E/preceding-sibling::*[name()=$v]).
    if (t[i].kind == Kind::Name && t[i].text == "count" && isKind(t, i + 1, Kind::LParen)) {
      // count ( E / preceding-sibling :: * [ name ( ) = $v ] ): n is the token after ")".
      const std::size_t n = afterGroup(t, i + 1);
      if (n <= t.size() && n >= i + 15) {
        const std::size_t s = n - 12;
        if (t[s].kind == Kind::Slash && t[s + 1].text == "preceding-sibling" &&
            t[s + 2].kind == Kind::Axis && t[s + 3].kind == Kind::Star &&
            t[s + 4].kind == Kind::LBracket && t[s + 5].text == "name" &&
            t[s + 6].kind == Kind::LParen && t[s + 7].kind == Kind::RParen &&
            t[s + 8].text == "=" && t[s + 9].kind == Kind::Variable &&
            t[s + 10].kind == Kind::RBracket && pathTokens(t, i + 2, s)) {
          const std::string nodes =
              childrenParent(t, i + 2) == s ? kSelfWithChildren : span(t, text, i + 2, s);
          out.push_back(
              {t[i].begin, t[n - 1].end,
               functionName("count-preceding-named") + "(" + nodes + ", " + t[s + 9].text + ")"});
          return n;
        }
      }
    }
    // Rule 8: $v[position() = E], $v[position() >= A and position() <= B], also as ($v)[...].
    {
      std::size_t v = i;
      std::size_t open = i + 1;
      if (t[i].kind == Kind::LParen && isKind(t, i + 1, Kind::Variable) &&
          isKind(t, i + 2, Kind::RParen)) {
        v = i + 1;
        open = i + 3;
      }
      if (oneDocument && t[v].kind == Kind::Variable && isKind(t, open, Kind::LBracket)) {
        const std::size_t close = afterGroup(t, open);
        std::string call;
        if (close <= t.size() && positionalPredicate(t, text, open + 1, close - 1, call)) {
          out.push_back({t[i].begin, t[close - 1].end,
                         functionName("positions") + "(" + t[v].text + ", " + call + ")"});
          return close;
        }
      }
    }
    // Rule 7: node()/parent::*.
    if (const std::size_t end = childrenParent(t, i); end != 0) {
      out.push_back({t[i].begin, t[end - 1].end, kSelfWithChildren});
      return end;
    }
    // Rules 1 and 3: ..//Q, ..//..//Q, ..//..//R.
    if (t[i].kind == Kind::DoubleDot && isKind(t, i + 1, Kind::DoubleSlash)) {
      const bool twice = isKind(t, i + 2, Kind::DoubleDot) && isKind(t, i + 3, Kind::DoubleSlash);
      const std::size_t q = twice ? i + 4 : i + 2;
      const std::string base = twice ? "(../.. | parent::node()[not(..)])" : "..";
      if (oneDocument && isKind(t, q, Kind::Name) && !t[q].operatorName &&
          !isKind(t, q + 1, Kind::LParen) && !isKind(t, q + 1, Kind::Axis) &&
          !isKind(t, q + 1, Kind::LBracket) && samePrefixes(element, t, q, q + 1)) {
        out.push_back(
            {t[i].begin, t[q].end,
             functionName("descendants") + "(" + base + ", " + global("//" + t[q].text) + ")"});
        return q + 1;
      }
      if (twice) {
        out.push_back({t[i].begin, t[i + 3].end, base + "//"});
        return i + 4;
      }
      return i;
    }
    if (!oneDocument || (t[i].kind != Kind::Slash && t[i].kind != Kind::DoubleSlash)) return i;
    // Rule 4: //Q[P] with a variable in P.
    if (t[i].kind == Kind::DoubleSlash && isKind(t, i + 1, Kind::Name) && !t[i + 1].operatorName &&
        isKind(t, i + 2, Kind::LBracket)) {
      const std::size_t end = parseStep(t, i + 1);
      if (end != 0 && !contextFree(t, i + 2, end) && samePrefixes(element, t, i + 1, i + 2)) {
        const std::string all = global("//" + t[i + 1].text);
        // The nodes when they have one parent, else none; the root when they have several.
        const std::string one = global("count(" + all + "/..) <= 1");
        const std::string siblings = global(all + "[" + one + "]");
        const std::string root = global(global("/") + "[not(" + one + ")]");
        const std::string predicates = span(t, text, i + 2, end);
        out.push_back(
            {t[i].begin, t[end - 1].end,
             "(" + siblings + predicates + " | " + root + "//" + t[i + 1].text + predicates + ")"});
        return end;
      }
    }
    // Rule 2: the longest context-free prefix of an absolute path, of one step at least.
    std::size_t at = i + 1;
    std::size_t prefixEnd = 0;
    while (true) {
      const std::size_t end = parseStep(t, at);
      if (end == 0 || !contextFree(t, at, end) || !samePrefixes(element, t, at, end)) break;
      prefixEnd = end;
      if (!isKind(t, end, Kind::Slash) && !isKind(t, end, Kind::DoubleSlash)) break;
      at = end + 1;
    }
    if (prefixEnd == 0) return i;
    out.push_back({t[i].begin, t[prefixEnd - 1].end, global(span(t, text, i, prefixEnd))});
    return prefixEnd;
  }

  // Whether [from, to) is "position() = E" or "position() >= A and position() <= B" with E, A
  // and B made of variables, numbers and arithmetic; args is then "E, E" or "A, B", as text.
  bool positionalPredicate(const std::vector<Token>& t, const std::string& text, std::size_t from,
                           std::size_t to, std::string& args) {
    const auto position = [&](std::size_t at) {
      return at + 2 < to && t[at].kind == Kind::Name && t[at].text == "position" &&
             t[at + 1].kind == Kind::LParen && t[at + 2].kind == Kind::RParen;
    };
    const auto constant = [&](std::size_t a, std::size_t b) {
      if (a >= b) return false;
      for (std::size_t k = a; k < b; ++k) {
        const Token& x = t[k];
        const bool arithmetic =
            (x.kind == Kind::Operator && (x.text == "+" || x.text == "-")) ||
            (x.kind == Kind::Star && x.operatorName) ||
            (x.kind == Kind::Name && x.operatorName && (x.text == "div" || x.text == "mod"));
        if (!(x.kind == Kind::Variable || x.kind == Kind::Number || x.kind == Kind::LParen ||
              x.kind == Kind::RParen || arithmetic))
          return false;
      }
      return true;
    };
    if (!position(from) || from + 3 >= to || t[from + 3].kind != Kind::Operator) return false;
    if (t[from + 3].text == "=" && constant(from + 4, to)) {
      const std::string e = span(t, text, from + 4, to);
      args = e + ", " + e + ", true()";
      return true;
    }
    if (t[from + 3].text != ">=") return false;
    std::size_t andAt = from + 4;
    while (andAt < to &&
           !(t[andAt].kind == Kind::Name && t[andAt].operatorName && t[andAt].text == "and"))
      ++andAt;
    if (andAt >= to || !constant(from + 4, andAt) || !position(andAt + 1) || andAt + 4 >= to ||
        t[andAt + 4].kind != Kind::Operator || t[andAt + 4].text != "<=" ||
        !constant(andAt + 5, to))
      return false;
    args = span(t, text, from + 4, andAt) + ", " + span(t, text, andAt + 5, to) + ", false()";
    return true;
  }

  // The token after "node()/parent::*" at i; 0 when it is not there.
  static std::size_t childrenParent(const std::vector<Token>& t, std::size_t i) {
    if (isKind(t, i, Kind::Name) && t[i].text == "node" && isKind(t, i + 1, Kind::LParen) &&
        isKind(t, i + 2, Kind::RParen) && isKind(t, i + 3, Kind::Slash) &&
        isKind(t, i + 4, Kind::Name) && t[i + 4].text == "parent" && isKind(t, i + 5, Kind::Axis) &&
        isKind(t, i + 6, Kind::Star) && !isKind(t, i + 7, Kind::LBracket))
      return i + 7;
    return 0;
  }

  // Whether [from, to) is a location path of relative steps.
  bool pathTokens(const std::vector<Token>& t, std::size_t from, std::size_t to) {
    std::size_t at = from;
    while (at < to) {
      const std::size_t end = parseStep(t, at);
      if (end == 0 || end > to) return false;
      if (end == to) return true;
      if (t[end].kind != Kind::Slash && t[end].kind != Kind::DoubleSlash) return false;
      at = end + 1;
    }
    return false;
  }

  void addGlobals() {
    xmlNodePtr first = m_root->children;
    xmlNsPtr xsl = m_root->ns;
    for (const std::string& path : m_globalOrder) {
      xmlNodePtr variable =
          xmlNewDocNode(m_doc, xsl, reinterpret_cast<const xmlChar*>("variable"), nullptr);
      setAttribute(variable, "name", m_globals[path]);
      setAttribute(variable, "select", path);
      if (first != nullptr)
        xmlAddPrevSibling(first, variable);
      else
        xmlAddChild(m_root, variable);
    }
    if (!m_usesFunctions) return;
    xmlNewNs(m_root, reinterpret_cast<const xmlChar*>(kRewriteNamespace),
             reinterpret_cast<const xmlChar*>(kFunctionPrefix));
    std::string excluded = attribute(m_root, "exclude-result-prefixes");
    setAttribute(m_root, "exclude-result-prefixes",
                 excluded.empty() ? kFunctionPrefix : excluded + " " + kFunctionPrefix);
  }

  xmlDocPtr m_doc;
  xmlNodePtr m_root;
  int m_count = 0;
  int m_lastGlobal = 0;
  bool m_usesFunctions = false;
  std::set<std::string> m_names;
  std::map<std::string, std::string> m_globals;
  std::vector<std::string> m_globalOrder;
};

}  // namespace

int rewriteStylesheet(xmlDocPtr stylesheet) {
  try {
    return Rewriter(stylesheet).run();
  } catch (...) {
    return 0;
  }
}

// ---- the functions ---------------------------------------------------------------------------

// The element children of a parent: each one's place, and the places of each name.
struct SiblingIndex {
  std::unordered_map<xmlNodePtr, int> place;
  std::unordered_map<std::string, std::vector<int>> placesOfName;
};

class RewriteCache {
public:
  explicit RewriteCache(xmlDocPtr source) : m_source(source) {}
  xmlDocPtr source() const { return m_source; }
  const SiblingIndex& siblings(xmlNodePtr parent);

private:
  xmlDocPtr m_source;
  std::unordered_map<xmlNodePtr, std::unique_ptr<SiblingIndex>> m_siblings;
};

namespace {

thread_local RewriteCache* t_cache = nullptr;

// The name() of a node as XPath gives it.
std::string qualifiedName(xmlNodePtr node) {
  std::string name = node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns != nullptr && node->ns->prefix != nullptr)
    return reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

void fillIndex(xmlNodePtr parent, SiblingIndex& index) {
  int place = 0;
  for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    index.place.emplace(child, place);
    index.placesOfName[qualifiedName(child)].push_back(place);
    ++place;
  }
}

}  // namespace

const SiblingIndex& RewriteCache::siblings(xmlNodePtr parent) {
  std::unique_ptr<SiblingIndex>& index = m_siblings[parent];
  if (!index) {
    index = std::make_unique<SiblingIndex>();
    fillIndex(parent, *index);
  }
  return *index;
}

ActiveRewriteCache::ActiveRewriteCache(xmlDocPtr source)
    : m_cache(new RewriteCache(source)), m_previous(t_cache) {
  t_cache = m_cache;
}

ActiveRewriteCache::~ActiveRewriteCache() {
  t_cache = m_previous;
  delete m_cache;
}

namespace {

// The string values a comparison with the object takes: each node's for a node-set.
std::set<std::string> comparedStrings(xmlXPathObjectPtr value) {
  std::set<std::string> strings;
  if (value->type == XPATH_NODESET || value->type == XPATH_XSLT_TREE) {
    if (value->nodesetval != nullptr) {
      for (int i = 0; i < value->nodesetval->nodeNr; ++i) {
        xmlChar* text = xmlXPathCastNodeToString(value->nodesetval->nodeTab[i]);
        strings.insert(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        xmlFree(text);
      }
    }
    return strings;
  }
  xmlChar* text = xmlXPathCastToString(value);
  strings.insert(text != nullptr ? reinterpret_cast<const char*>(text) : "");
  xmlFree(text);
  return strings;
}

struct FreeObject {
  void operator()(xmlXPathObject* object) const noexcept { xmlXPathFreeObject(object); }
};
using ObjectPtr = std::unique_ptr<xmlXPathObject, FreeObject>;

// count-preceding-named(nodes, names): how many element siblings named one of names precede a
// node of nodes (the union over the nodes, as count(nodes/preceding-sibling::*[name()=names])).
void countPrecedingNamed(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs != 2) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  ObjectPtr names(valuePop(ctxt));
  ObjectPtr nodes(valuePop(ctxt));
  if (!names || !nodes || nodes->type != XPATH_NODESET) {
    xmlXPathSetTypeError(ctxt);
    return;
  }
  try {
    // name() compared with a boolean is its truth, always true; with a number never equal.
    const bool all = names->type == XPATH_BOOLEAN && names->boolval != 0;
    const bool none =
        names->type == XPATH_NUMBER || (names->type == XPATH_BOOLEAN && names->boolval == 0);
    const std::set<std::string> wanted =
        all || none ? std::set<std::string>() : comparedStrings(names.get());
    // The last node of the set under each parent: its preceding siblings hold the others'.
    std::map<xmlNodePtr, xmlNodePtr> lastUnder;
    xmlNodeSetPtr set = nodes->nodesetval;
    for (int i = 0; !none && set != nullptr && i < set->nodeNr; ++i) {
      xmlNodePtr node = set->nodeTab[i];
      if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_NAMESPACE_DECL ||
          node->parent == nullptr)
        continue;
      xmlNodePtr& last = lastUnder[node->parent];
      if (last == nullptr || xmlXPathCmpNodes(last, node) == 1) last = node;
    }
    double count = 0;
    for (const auto& [parent, last] : lastUnder) {
      if (t_cache != nullptr && parent->doc == t_cache->source() &&
          last->type == XML_ELEMENT_NODE) {
        const SiblingIndex& index = t_cache->siblings(parent);
        const int place = index.place.at(last);
        if (all) count += place;
        for (const std::string& name : wanted) {
          auto found = index.placesOfName.find(name);
          if (found == index.placesOfName.end()) continue;
          count += static_cast<double>(
              std::lower_bound(found->second.begin(), found->second.end(), place) -
              found->second.begin());
        }
        continue;
      }
      for (xmlNodePtr sibling = last->prev; sibling != nullptr; sibling = sibling->prev) {
        if (sibling->type == XML_ELEMENT_NODE && (all || wanted.count(qualifiedName(sibling)) != 0))
          ++count;
      }
    }
    valuePush(ctxt, xmlXPathNewFloat(count));
  } catch (...) {
    xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
  }
}

bool isAncestorOf(xmlNodePtr ancestor, xmlNodePtr node) {
  for (xmlNodePtr up = node->parent; up != nullptr; up = up->parent) {
    if (up == ancestor) return true;
  }
  return false;
}

// descendants(bases, nodes): the nodes of nodes that are descendants of a node of bases, in
// document order.
void descendants(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs != 2) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  ObjectPtr nodes(valuePop(ctxt));
  ObjectPtr bases(valuePop(ctxt));
  if (!nodes || !bases || nodes->type != XPATH_NODESET || bases->type != XPATH_NODESET) {
    xmlXPathSetTypeError(ctxt);
    return;
  }
  xmlNodeSetPtr result = xmlXPathNodeSetCreate(nullptr);
  if (result == nullptr) {
    xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
    return;
  }
  xmlNodeSetPtr set = nodes->nodesetval;
  xmlNodeSetPtr baseSet = bases->nodesetval;
  const int count = set != nullptr ? set->nodeNr : 0;
  if (baseSet != nullptr && baseSet->nodeNr == 1 && count > 0) {
    // The descendants of one node stand together in document order, right after it.
    xmlNodePtr base = baseSet->nodeTab[0];
    int low = 0;
    int high = count;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      // xmlXPathCmpNodes: 1 when the first comes before the second.
      if (set->nodeTab[mid] == base || xmlXPathCmpNodes(base, set->nodeTab[mid]) != 1)
        low = mid + 1;
      else
        high = mid;
    }
    for (int i = low; i < count && isAncestorOf(base, set->nodeTab[i]); ++i)
      xmlXPathNodeSetAdd(result, set->nodeTab[i]);
  } else if (baseSet != nullptr && baseSet->nodeNr > 0) {
    for (int i = 0; i < count; ++i) {
      for (int b = 0; b < baseSet->nodeNr; ++b) {
        if (isAncestorOf(baseSet->nodeTab[b], set->nodeTab[i])) {
          xmlXPathNodeSetAdd(result, set->nodeTab[i]);
          break;
        }
      }
    }
  }
  valuePush(ctxt, xmlXPathWrapNodeSet(result));
}

// The numbers a comparison of position() with the object compares with: the object's number,
// or each node's number for a node-set.
std::vector<double> comparedNumbers(xmlXPathObjectPtr value) {
  std::vector<double> numbers;
  if (value->type == XPATH_NODESET || value->type == XPATH_XSLT_TREE) {
    for (int i = 0; value->nodesetval != nullptr && i < value->nodesetval->nodeNr; ++i)
      numbers.push_back(xmlXPathCastNodeToNumber(value->nodesetval->nodeTab[i]));
    return numbers;
  }
  numbers.push_back(xmlXPathCastToNumber(value));
  return numbers;
}

// positions(nodes, low, high, equal): nodes[position() = low] when equal (high is low then),
// else nodes[position() >= low and position() <= high], in document order, taking only the
// nodes asked for instead of testing every node.
void positions(xmlXPathParserContextPtr ctxt, int nargs) {
  if (nargs != 4) {
    xmlXPathSetArityError(ctxt);
    return;
  }
  ObjectPtr equal(valuePop(ctxt));
  ObjectPtr high(valuePop(ctxt));
  ObjectPtr low(valuePop(ctxt));
  ObjectPtr nodes(valuePop(ctxt));
  if (!nodes || !low || !high || !equal || nodes->type != XPATH_NODESET) {
    xmlXPathSetTypeError(ctxt);
    return;
  }
  try {
    xmlNodeSetPtr set = nodes->nodesetval;
    const int count = set != nullptr ? set->nodeNr : 0;
    std::vector<char> chosen(static_cast<std::size_t>(count), 0);
    const auto choose = [&](double from, double to) {
      // Positions are whole numbers from 1; NaN chooses none.
      if (!(from <= to)) return;
      const double first = std::max(1.0, std::ceil(from));
      const double last = std::min(static_cast<double>(count), std::floor(to));
      for (double p = first; p <= last; ++p) chosen[static_cast<std::size_t>(p) - 1] = 1;
    };
    if (xmlXPathCastToBoolean(equal.get()) != 0) {
      if (low->type == XPATH_BOOLEAN) {
        // position() = true() compares booleans: every position is true.
        if (low->boolval != 0) choose(1, count);
      } else {
        for (double n : comparedNumbers(low.get())) choose(n, n);
      }
    } else {
      // position() >= A holds from A's smallest number, position() <= B up to B's largest.
      const std::vector<double> lows = comparedNumbers(low.get());
      const std::vector<double> highs = comparedNumbers(high.get());
      double from = NAN;
      double to = NAN;
      for (double n : lows)
        if (!std::isnan(n) && !(n >= from)) from = n;
      for (double n : highs)
        if (!std::isnan(n) && !(n <= to)) to = n;
      choose(from, to);
    }
    xmlNodeSetPtr result = xmlXPathNodeSetCreate(nullptr);
    if (result == nullptr) {
      xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
      return;
    }
    for (int i = 0; i < count; ++i)
      if (chosen[static_cast<std::size_t>(i)] != 0) xmlXPathNodeSetAdd(result, set->nodeTab[i]);
    valuePush(ctxt, xmlXPathWrapNodeSet(result));
  } catch (...) {
    xmlXPathSetError(ctxt, XPATH_MEMORY_ERROR);
  }
}

}  // namespace

void registerRewriteFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto* ns = reinterpret_cast<const xmlChar*>(kRewriteNamespace);
    xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar*>("count-preceding-named"), ns,
                                  countPrecedingNamed);
    xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar*>("descendants"), ns, descendants);
    xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar*>("positions"), ns, positions);
  });
}

}  // namespace ostrel::render

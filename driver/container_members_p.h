#pragma once
// The members of a loaded container as the driver finds them: the bodies that hold one, their
// places in the container's bytes, and the work files that hold them. Shared by the unpacking,
// the packing and the save-back.

#include "platform/xml/dom.h"
#include "platform/xml/element_spans.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::driver_detail {

// The "DocBody" elements that hold exactly one child node, in document order: the members that
// UnpackContainerDoc writes out, the n-th of them as DocBody_n.XML.
std::vector<xml::Node> unpackableBodies(const xml::Document& document);
// The members of the bodies, the only non-blank child node of each.
std::vector<xml::Node> bodyMembers(const std::vector<xml::Node>& bodies);
// Whether the bytes declare UTF-8 as their encoding.
bool isUtf8(std::string_view bytes);
// The places in a UTF-8 container's bytes of its members, which are in document order; none
// for a member that is not an element or whose place is not known.
std::vector<std::optional<xml::ElementSpan>> memberSpans(const xml::Document& container,
                                                         const std::vector<xml::Node>& members);
// The member number of a work file named <bodyName>_<n>.<xml in any case>; 0 when the name
// has another form.
std::size_t memberNumber(const std::string& fileName, const std::string& bodyName);
// The regular files directly in a folder, sorted by name.
std::vector<std::filesystem::path> folderFiles(const std::string& folder);

}  // namespace ostrel::driver_detail

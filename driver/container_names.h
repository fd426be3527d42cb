#pragma once
// The element names of a container document: a root "ED_Container" whose "ContainerDoc"
// children hold "DocBody" elements, each with one member document.

namespace ostrel {

// The root by which the viewer knows a container.
inline constexpr const char* kContainerRoot = "ED_Container";
inline constexpr const char* kContainerDoc = "ContainerDoc";
inline constexpr const char* kDocBody = "DocBody";
// The members' bodies below the root, as a child path.
inline constexpr const char* kContainerMembersPath = "ContainerDoc/DocBody";

}  // namespace ostrel

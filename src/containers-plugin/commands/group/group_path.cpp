/*
 * Builds a group's service path, escaping the name as one segment.
 */
#include "containers-plugin/commands/group/group_path.h"

#include "containers-plugin/request/escape.h"

namespace zt {

std::string GroupPath(const std::string& name) { return "/containers/groups/" + EscapePathSegment(name); }

}  // namespace zt

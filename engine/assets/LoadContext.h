#pragma once
// State of one prefab, scene or configuration load: where we are (for error messages), the
// objects named by "id", and the "@id" references to resolve once every object exists.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace df {

class Object;

class LoadContext {
 public:
  explicit LoadContext(std::string path) : assetPath(std::move(path)) {}

  std::string assetPath;
  std::string objectName;     // object being read, for messages
  std::string componentType;  // component being read, for messages
  std::map<std::string, Object*> ids;
  /// The JSON each object id was built from, valid while the load runs (object templates copy it).
  std::map<std::string, const nlohmann::json*> idSources;
  std::vector<std::function<void()>> fixups;
  int errors = 0;
  int depth = 0;  // nested prefab instances
  int objectDepth = 0;  // children of children while objects are built
  std::string fieldPrefix;  // "lines[2]." while the fields of a nested record are read

  /// Logs "Asset 'P': object 'O', component 'C', field 'F': what" and counts it.
  void Error(const std::string& field, const std::string& what);
  /// Where we are, as used in messages.
  std::string Where() const;
  void RunFixups();
};

}  // namespace df

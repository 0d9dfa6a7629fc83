#pragma once
// Reading and writing reflected values as JSON: scene data, data assets, the overwrite reader
// of model files, and plain records written by the JSON helpers.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/result.h"
#include "platform/reflect/registry.h"

namespace engine {

class Asset;
class JsonWriter;
class SceneObject;

// One problem found in a data file: which file, where in it (a JSON path like
// "objects[2].components[0].fields.speed") and why; text() is the "file: path: reason" line.
using DataProblem = Problem;

class DataReader {
public:
    std::string file;
    // Every problem met, in the order found (the problems of assets this read loaded are
    // appended where they were loaded). Its owner hands them on with what it read.
    std::vector<DataProblem> problems;
    bool readMaps = true;
    bool unknownFieldsAreProblems = true;
    // Set: only fields carrying this marker are read; the others are skipped (saved files
    // name the members they hold, and nothing else of the object may be set from them).
    std::string onlyMarked;
    // Floats may be given as "NaN", "Infinity" or "-Infinity" (files we wrote ourselves keep
    // non-finite values that way, since JSON has no number for them).
    bool nonFiniteText = false;
    // Set while objects are built ahead of their scene's load (World::createDetached): a
    // property's setter is code that may reach the world, which must not see the objects yet,
    // so a property named there is not read but marks the read as refused (`refused`), and the
    // build ahead is given up for an ordinary build at load.
    bool ahead = false;
    bool refused = false;
    // While building ahead, the problems of the data assets this read loaded are also kept
    // here: a build given up hands them to the build that replaces it, since an asset reports
    // its problems only to the read that loads it.
    std::vector<DataProblem> assetProblems;
    // Resolves object paths for references; null when references are not allowed here.
    std::function<SceneObject*(const std::string& path)> findObject;
    // Reference fixups run after every object of the file exists.
    std::vector<std::function<void()>> deferred;
    // Set by a scene or template build (and shared with the template instances it builds): what
    // was found of each template file named so far, by path ("" when it can be used), so a file
    // named by a hundred fields is looked at on disk once per build, not twice per field.
    std::shared_ptr<std::map<std::string, std::string>> templateFiles;
    // Set likewise: the data asset each path named so far was, so a level's hundreds of
    // references to a few assets look one up by its own path instead of loading it again
    // (which found it by its full path). Only assets that loaded are kept.
    std::shared_ptr<std::map<std::string, Asset*, std::less<>>> assetsFound;

    // The path's parts stay allocated when popped, for the next push to write over: a level
    // pushes and pops a few parts for each of its thousands of objects and fields.
    void push(std::string_view part) { slot().assign(part); }
    void pushIndex(size_t i);
    void pop() { --depth_; }
    std::string path() const;
    // Records a problem at the current path; always returns false.
    bool problem(const std::string& reason);
    // The first problem recorded (see first_) as "path: reason", for readers that report one.
    Problem firstProblem() const;
    bool failed() const { return failures_ > 0; }
    int failures() const { return failures_; }

private:
    std::string& slot() {
        if (depth_ == path_.size()) path_.emplace_back();
        return path_[depth_++];
    }
    std::vector<std::string> path_;
    size_t depth_ = 0;
    int failures_ = 0;
    std::optional<Problem> first_;
};

// Reads `j` into the value at `dst` of type `t`. On failure records a problem and leaves what
// could not be read unchanged.
bool readValue(const ValueType& t, void* dst, const nlohmann::json& j, DataReader& r);
// Reads the members named in `obj` into the fields of `self` (a pointer to the most derived
// object of type `type`). Field markers checked on the way:
//   ("Range", MIN, MAX)        a number outside MIN..MAX is refused, naming the range;
//   ("OneOf", "a", "b", ...)   a text other than the ones listed is refused, naming them.
bool readFields(const TypeInfo& type, void* self, const nlohmann::json& obj, DataReader& r);

// Writes every field (not properties) in registration order, base first.
void writeValue(const ValueType& t, const void* src, JsonWriter& w);
void writeFields(const TypeInfo& type, const void* self, JsonWriter& w);
std::string recordToJson(const TypeInfo& type, const void* self, bool indent);

// The overwrite reader: fields named in the text take their value, unknown names are ignored,
// fields not named keep theirs, maps are not read back. Malformed text or a value of the wrong
// type changes nothing; the problem is the first one found ("path: reason").
// With `onlyMarked`, only fields carrying that marker are read (at every level).
Result<void> overwriteFromJson(const TypeInfo& type, void* self, std::string_view text,
                               const std::string& onlyMarked = {});

// The text a non-finite float is kept as in our own files ("NaN", "Infinity", "-Infinity").
const char* nonFiniteName(double v);

} // namespace engine

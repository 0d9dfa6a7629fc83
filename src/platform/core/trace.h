#pragma once
// The run trace: JSON lines, one record per line, each with `f` (frame number) and `ev`, written
// as things happen and flushed at exit. Records of one frame keep their order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter;

class Trace {
public:
    // Starts writing to `path` (replacing it). Returns false (and logs) if it cannot be opened.
    static bool open(const std::string& path);
    static void close();
    static bool enabled();
    // Tests: keep records in memory instead of (or besides) a file.
    static void captureInMemory(bool on);
    static const std::vector<std::string>& captured();
    static void clearCaptured();

    // A record under construction; written when it goes out of scope.
    class Record {
    public:
        Record(std::string_view ev);
        ~Record();
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        Record& add(std::string_view key, std::string_view v);
        Record& add(std::string_view key, const char* v) { return add(key, std::string_view(v)); }
        Record& add(std::string_view key, const std::string& v) { return add(key, std::string_view(v)); }
        Record& add(std::string_view key, int64_t v);
        Record& add(std::string_view key, int v) { return add(key, static_cast<int64_t>(v)); }
        Record& add(std::string_view key, double v);
        Record& add(std::string_view key, float v);
        Record& add(std::string_view key, bool v);
        // A value that is already JSON text.
        Record& addRaw(std::string_view key, std::string_view json);

    private:
        std::string line_;
        bool active_;
    };
    static Record record(std::string_view ev) { return Record(ev); }

    static void scene(std::string_view op, int buildIndex, const std::string& path);
};

} // namespace engine

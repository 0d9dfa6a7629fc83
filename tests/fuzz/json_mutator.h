#pragma once
// A structure-aware mutator for the data fuzzers: most byte-level mutations of a JSON file only
// break its syntax, which the JSON fuzzer covers already. This one parses the input, changes one
// node the way a designer's typo or a hostile file would (another type, an extreme number, a
// member dropped or added, an element duplicated, a value copied from elsewhere in the file)
// and writes it back. Inputs that are not JSON get libFuzzer's own byte mutations.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

using Json = nlohmann::json;

inline Json interestingValue(std::mt19937& rng) {
    switch (rng() % 24) {
    case 0: return nullptr;
    case 1: return true;
    case 2: return false;
    case 3: return 0;
    case 4: return -1;
    case 5: return std::numeric_limits<int32_t>::max();
    case 6: return std::numeric_limits<int32_t>::min();
    case 7: return static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    case 8: return std::numeric_limits<int64_t>::max();
    case 9: return std::numeric_limits<uint64_t>::max();
    case 10: return 1e308;
    case 11: return -1e308;
    case 12: return 1e-320;
    case 13: return 3.5;
    case 14: return "";
    case 15: return "NaN";
    case 16: return "#zzzzzz";
    case 17: return Json::array();
    case 18: return Json::object();
    case 19: return Json::array({0, 0, 0});
    case 20: return Json::array({1e38, -1e38, 1e38});
    case 21: return std::string(1000, 'x');
    case 22: {
        Json deep = Json::array();
        for (int i = 0; i < 40; ++i) deep = Json::array({deep});
        return deep;
    }
    default: return 5;
    }
}

struct Node {
    Json* value;
    Json* parent;  // null for the root
};

inline void collect(Json& j, Json* parent, std::vector<Node>& out, std::vector<std::string>& keys,
                    std::vector<const Json*>& strings) {
    out.push_back({&j, parent});
    if (j.is_string()) strings.push_back(&j);
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            keys.push_back(it.key());
            collect(it.value(), &j, out, keys, strings);
        }
    } else if (j.is_array()) {
        for (auto& e : j) collect(e, &j, out, keys, strings);
    }
}

// One structural change to `doc`.
inline void mutateTree(Json& doc, std::mt19937& rng) {
    std::vector<Node> nodes;
    std::vector<std::string> keys;
    std::vector<const Json*> strings;
    collect(doc, nullptr, nodes, keys, strings);
    Node n = nodes[rng() % nodes.size()];
    Json& v = *n.value;
    switch (rng() % 9) {
    case 0:
    case 1: v = interestingValue(rng); break;
    case 2:
        if (v.is_number()) v = v.get<double>() * (rng() % 2 ? 1e6 : -1e6);
        else v = interestingValue(rng);
        break;
    case 3:  // drop a member or an element
        if (v.is_object() && !v.empty()) {
            auto it = v.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(rng() % v.size()));
            v.erase(it);
        } else if (v.is_array() && !v.empty()) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(rng() % v.size()));
        }
        break;
    case 4:  // add a member known from elsewhere in the file
        if (v.is_object() && !keys.empty()) v[keys[rng() % keys.size()]] = interestingValue(rng);
        break;
    case 5:  // duplicate an element, or keep only one (makes big files small)
        if (v.is_array() && !v.empty()) {
            Json e = v[rng() % v.size()];
            if (rng() % 2) v.push_back(e);
            else v = Json::array({e});
        }
        break;
    case 6: {  // a copy of another node: real structures in the wrong place
        Json copy = *nodes[rng() % nodes.size()].value;
        v = std::move(copy);
        break;
    }
    case 7:  // another text from the file: type names, paths, references
        if (!strings.empty()) v = *strings[rng() % strings.size()];
        break;
    default:  // a member renamed to another known one
        if (v.is_object() && !v.empty() && !keys.empty()) {
            auto it = v.begin();
            std::advance(it, static_cast<std::ptrdiff_t>(rng() % v.size()));
            Json moved = it.value();
            v.erase(it);
            v[keys[rng() % keys.size()]] = std::move(moved);
        }
        break;
    }
}

// Nesting depth of JSON text (brackets outside strings): the tree walks here are recursive.
inline int nesting(const uint8_t* data, size_t size) {
    int depth = 0, most = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            most = std::max(most, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return most;
}

// A fresh scratch folder, in memory where the system has one (files on disk make every
// execution wait for the disk).
inline std::string scratchFolder(const char* name) {
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + name + ".XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// Replaces a scratch file's content (without the flush to disk of the real save path).
inline bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

inline size_t mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::mt19937 rng(seed);
    if (rng() % 5 == 0 || nesting(data, size) > 100) return LLVMFuzzerMutate(data, size, maxSize);
    Json doc = Json::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, nullptr,
                           false);
    if (doc.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
    const unsigned rounds = 1 + rng() % 3;
    for (unsigned i = 0; i < rounds; ++i) mutateTree(doc, rng);
    const std::string text = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

} // namespace fuzz

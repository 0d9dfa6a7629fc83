#pragma once
// The one result shape for work that can fail because of data or the outside world (loaders,
// readers, files): either a value or a Problem naming the file, the path inside it and the
// reason. No out-parameters, no exceptions across module borders.
//
//   engine::Result<Config> loadConfig(const std::string& file);
//
//   auto r = loadConfig(path);
//   if (!r) { engine::logf(engine::LogLevel::Error, r.problem().text()); return; }
//   use(r.value());
//
// Result<void> carries only the problem. Reading the value of a failed result (or the problem
// of a good one) is a programmer error and asserted.
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/assert.h"

namespace engine {

struct Problem {
    std::string file;    // file (or source) the bad data came from; may be empty
    std::string path;    // where inside it: JSON path, object path, field; may be empty
    std::string reason;  // what is wrong, for a person to read

    // "file: path: reason", leaving out the empty parts.
    std::string text() const {
        std::string out = file;
        if (!path.empty()) out += (out.empty() ? "" : ": ") + path;
        if (!reason.empty()) out += (out.empty() ? "" : ": ") + reason;
        return out;
    }
    bool operator==(const Problem&) const = default;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Problem problem) : v_(std::in_place_index<1>, std::move(problem)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        ENGINE_ASSERT(ok(), "value() of a failed result");
        return std::get<0>(v_);
    }
    const T& value() const& {
        ENGINE_ASSERT(ok(), "value() of a failed result");
        return std::get<0>(v_);
    }
    T&& value() && {
        ENGINE_ASSERT(ok(), "value() of a failed result");
        return std::get<0>(std::move(v_));
    }
    T valueOr(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }
    // As for std::optional: the value of a good result.
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Problem& problem() const {
        ENGINE_ASSERT(!ok(), "problem() of a good result");
        return std::get<1>(v_);
    }

private:
    std::variant<T, Problem> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Problem problem) : problem_(std::move(problem)) {}

    bool ok() const { return !problem_; }
    explicit operator bool() const { return ok(); }
    const Problem& problem() const {
        ENGINE_ASSERT(!ok(), "problem() of a good result");
        return *problem_;
    }

private:
    std::optional<Problem> problem_;
};

// What a reader that goes on past bad parts returns (scene building, templates, data assets):
// what it made and every problem it found, in the order found. A reader that reads further
// data on the way (a scene loading an asset) appends that read's problems to its own at the
// point it asked, so one list reads in the order the problems were met.
template <typename T>
struct Checked {
    T value;
    std::vector<Problem> problems;
};

// Appends `more` to `to`, keeping their order.
inline void appendProblems(std::vector<Problem>& to, std::vector<Problem> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// A failed result from its parts: `return fail(file, path, "not a number");`
inline Problem fail(std::string file, std::string path, std::string reason) {
    return Problem{std::move(file), std::move(path), std::move(reason)};
}

} // namespace engine

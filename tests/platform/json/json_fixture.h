#pragma once
// Tree comparison for the JSON tests: nlohmann's operator== calls 1, 1u and 1.0 equal, but a
// reader of the tree sees a different type, and -0.0 differs from 0.0 when written.
#include <cmath>
#include <nlohmann/json.hpp>

inline bool sameTree(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameTree(*ia, *ib)) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameTree(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    return a == b;
}

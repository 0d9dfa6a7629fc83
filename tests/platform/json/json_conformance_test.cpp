// The public JSON conformance suite in tests/data/json-parsing: y_ files must be accepted,
// n_ files rejected, i_ files may go either way; none may crash or hang. Every accepted file
// must also survive writeJson -> parseJson unchanged, compact and indented, and give the tree
// nlohmann's own parser gives, value types included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "json_fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path suiteDir() { return fs::path(ZORAZ_SOURCE_DIR) / "tests/data/json-parsing"; }

struct SuiteCase {
    std::string file;  // file name, e.g. "n_number_++.json"
    std::string name;  // gtest-safe name, e.g. "n_number___"
};

void PrintTo(const SuiteCase& c, std::ostream* os) { *os << c.file; }

std::vector<SuiteCase> listSuite() {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(suiteDir(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (it->path().extension() == ".json" && file.size() > 2 && file[1] == '_') files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    std::vector<SuiteCase> cases;
    std::set<std::string> used;
    for (const auto& file : files) {
        std::string name = file.substr(0, file.size() - 5);
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        std::string unique = name;
        for (int n = 2; !used.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
        cases.push_back({file, unique});
    }
    return cases;
}

class JsonConformance : public testing::TestWithParam<SuiteCase> {};

TEST_P(JsonConformance, File) {
    const SuiteCase& c = GetParam();
    const std::string path = (suiteDir() / c.file).string();
    engine::JsonParseResult r;
    ASSERT_NO_THROW(r = engine::parseJsonFile(path));
    const char kind = c.file[0];
    if (kind == 'y') {
        EXPECT_TRUE(r.ok) << r.error;
    } else if (kind == 'n') {
        EXPECT_FALSE(r.ok) << "accepted: " << engine::writeJson(r.value);
    }
    if (!r.ok) {
        EXPECT_FALSE(r.error.empty());
        EXPECT_NE(r.error.find(c.file), std::string::npos) << r.error;
        EXPECT_TRUE(r.value.is_null());
        return;
    }
    EXPECT_TRUE(r.error.empty());
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(sameTree(r.value, nlohmann::json::parse(text, nullptr, false))) << engine::writeJson(r.value);
    for (const bool indent : {false, true}) {
        const std::string written = engine::writeJson(r.value, indent);
        const engine::JsonParseResult again = engine::parseJson(written);
        ASSERT_TRUE(again.ok) << again.error << "\n" << written;
        // nlohmann compares numbers by value: 100.0 written as "100" reads back equal.
        EXPECT_EQ(again.value, r.value) << written;
        // Text is stable from the second round on (the first may turn -0.0 into "-0", which
        // reads back as the integer 0).
        const std::string second = engine::writeJson(again.value, indent);
        EXPECT_EQ(engine::writeJson(engine::parseJson(second).value, indent), second);
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, JsonConformance, testing::ValuesIn(listSuite()),
                         [](const testing::TestParamInfo<SuiteCase>& p) { return p.param.name; });

// A missing or emptied folder must fail loudly instead of running no case at all.
TEST(JsonConformanceSuite, IsPresent) {
    int y = 0, n = 0, i = 0;
    for (const auto& c : listSuite()) {
        y += c.file[0] == 'y';
        n += c.file[0] == 'n';
        i += c.file[0] == 'i';
    }
    EXPECT_GE(y, 90) << suiteDir();
    EXPECT_GE(n, 180) << suiteDir();
    EXPECT_GE(i, 30) << suiteDir();
}

} // namespace

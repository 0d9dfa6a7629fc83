/*
 * Turns the text of the sink and queue files into totals and prints them as text tables or an SVG
 * chart. fromFolder loads the files and hands their contents to fromText, where readLines parses
 * lines into Event records, duplicates are dropped by id, and one pass sorts the events by kind
 * into the counters. Event names carry much of the data, so small parsers pull level numbers,
 * session numbers and ad placements out of them. A progression or design name that fits no pattern
 * still counts in the event total but adds to no table. text and funnelSvg only read the finished
 * report.
 */
#include "analytics/AnalyticsReport.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "platform/analytics_service/analytics_service.h"
#include "platform/json/json.h"
#include "platform/storage/storage.h"

namespace Kernel::Analysis {

namespace {

// One parsed record, with the fields of all three kinds side by side. A field the record lacks
// stays empty, or 0 for amount; id is nonzero because readLines rejects 0.
struct Event {
    uint64_t id = 0;
    std::string kind, status, name, flow, currency, type, itemId;
    std::optional<double> value;
    double amount = 0;
};

// A missing key and a value of another type both give empty text, so one malformed field does not
// cost the whole record.
std::string str(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns nothing rather than 0 for a missing or non-numeric field, leaving the fallback to the
// caller.
std::optional<double> num(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The events of one file in file order; lines that are no record go to `skipped`.
void readLines(const std::string& text, const char* file, std::vector<Event>& out, std::vector<std::string>& skipped) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Counted before the empty-line check, so the numbers reported in skipped match the real
        // positions in the file.
        ++lineNo;
        if (line.empty()) continue;
        auto where = [&] { return std::string(file) + ":" + std::to_string(lineNo) + ": "; };
        engine::JsonParseResult r = engine::parseJson(line);
        if (!r.ok || !r.value.is_object()) {
            skipped.push_back(where() + "not a JSON object");
            continue;
        }
        const nlohmann::json& o = r.value;
        auto id = o.find("eventId");
        // The JSON library stores an integer as unsigned when it has no minus sign, so -3, 2.5 and
        // a quoted "7" are rejected along with 0. The id must be usable because fromText sorts and
        // removes duplicates by it.
        if (id == o.end() || !id->is_number_unsigned() || id->get<uint64_t>() == 0) {
            skipped.push_back(where() + "no event id");
            continue;
        }
        Event e;
        e.id = id->get<uint64_t>();
        e.kind = str(o, "kind");
        // fromText treats whatever is neither progression nor design as a resource event, so
        // another kind let through here would land in the flow table.
        if (e.kind != "progression" && e.kind != "design" && e.kind != "resource") {
            skipped.push_back(where() + "unknown kind '" + e.kind + "'");
            continue;
        }
        e.status = str(o, "status");
        e.name = str(o, "name");
        e.value = num(o, "value");
        e.flow = str(o, "flow");
        e.amount = num(o, "amount").value_or(0);
        e.currency = str(o, "currency");
        e.type = str(o, "type");
        e.itemId = str(o, "id");
        out.push_back(std::move(e));
    }
}

// "Prefix:<int>:Suffix" -> the number.
std::optional<int> numberBetween(const std::string& name, const std::string& prefix, const std::string& suffix) {
    // The strict size test leaves at least one character in the middle and keeps prefix and suffix
    // from overlapping. "Session:12:Started" has 18 characters against 8 + 8, and the remaining
    // "12" gives 12.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // At most nine digits keeps the value within a 32-bit int (999999999), and digits alone leave
    // std::stoi nothing to throw on. A sign or a space gives no number.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(digits);
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// "Rewarded:<placement>:<what>" and "Rewarded:FirstWatched...:<placement>".
std::optional<AnalyticsReport::AdRow> adRowOf(const std::string& name) {
    if (name == "Interstitials:ShowSucceeded") return AnalyticsReport::AdRow{"between levels", "interstitial requested", 0};
    if (startsWith(name, "Rewarded:FirstWatchedSession:"))
        return AnalyticsReport::AdRow{name.substr(29), "first rewarded of a run", 0};
    if (startsWith(name, "Rewarded:FirstWatched:"))
        return AnalyticsReport::AdRow{name.substr(22), "first rewarded ever", 0};
    // The FirstWatched forms are handled earlier because their placement comes last and must not
    // be cut by these suffixes. For "Rewarded:Shop:Triggered", 23 characters minus 9 and 10 leave
    // the 4 of "Shop"; the size test refuses an empty placement.
    for (auto [suffix, what] : {std::pair{":Triggered", "rewarded watched"}, std::pair{":Suggested", "rewarded offered"}}) {
        const std::string s = suffix;
        if (startsWith(name, "Rewarded:") && name.size() > 9 + s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            return AnalyticsReport::AdRow{name.substr(9, name.size() - 9 - s.size()), what, 0};
    }
    return std::nullopt;
}

// The level the player sees from a progression name "Level <n>".
std::optional<int> progressionLevel(const std::string& name) {
    if (!startsWith(name, "Level ")) return std::nullopt;
    const std::string d = name.substr(6);
    if (d.empty() || d.size() > 9 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(d) + 1;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string duration(double seconds) {
    // Adding 0.5 before the cut rounds non-negative input to the nearest second: 3725.6 becomes
    // 3726 and prints as 1:02:06. Hours are not wrapped into days.
    const long s = static_cast<long>(seconds + 0.5);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

// 100.0 forces floating-point division, so 1 of 3 gives 33.3%. A whole of 0 gives a dash instead
// of a division by zero.
std::string percent(int part, int whole) { return whole > 0 ? fixed(100.0 * part / whole, 1) + "%" : "-"; }

// Columns padded to their widest cell; the first column left-aligned, the others right.
std::string table(const std::vector<std::vector<std::string>>& rows) {
    // Widths need a full pass of their own, since a later row may hold the widest cell of a
    // column. Rows may differ in length; the list grows to the longest.
    std::vector<size_t> width;
    for (auto& r : rows)
        for (size_t i = 0; i < r.size(); ++i) {
            if (width.size() <= i) width.push_back(0);
            width[i] = std::max(width[i], r[i].size());
        }
    std::string out;
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        std::string line = "  ";
        for (size_t i = 0; i < rows[ri].size(); ++i) {
            const std::string& c = rows[ri][i];
            const std::string pad(width[i] - c.size(), ' ');
            line += i == 0 ? c + pad : "  " + pad + c;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
        if (ri == 0) {
            size_t total = 0;
            for (size_t w : width) total += w;
            // The rule spans the columns plus the two spaces between neighbours: widths 5 and 6
            // give 13 dashes. It is drawn once, under the header row.
            out += "  " + std::string(total + 2 * (width.size() - 1), '-') + "\n";
        }
    }
    return out;
}

// Reads the input one character at a time and writes to a separate string, so the ampersand of a
// replacement is not escaped again.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

AnalyticsReport AnalyticsReport::fromText(const std::string& sinkText, const std::string& queueText) {
    AnalyticsReport r;
    std::vector<Event> all;
    readLines(sinkText, engine::AnalyticsService::kSinkFile, all, r.skipped);
    readLines(queueText, engine::AnalyticsService::kQueueFile, all, r.skipped);
    // Ids are unique per install: an id seen twice is one event found in both files.
    std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.id < b.id; });
    // unique drops only neighbours with equal ids, hence the sort before it. As the sort is stable
    // and the sink was read first, the sink's copy is the one kept.
    all.erase(std::unique(all.begin(), all.end(), [](const Event& a, const Event& b) { return a.id == b.id; }),
              all.end());
    r.events = all.size();

    // A set, because one session can appear under two names: "Session:4:Started" and
    // "Session:4:Played" count as one session. Only the second adds its value to the play time.
    std::set<int> sessions;
    std::map<int, int> firstStarts;  // by the level the player sees
    std::map<std::pair<std::string, std::string>, int> ads;
    std::map<std::tuple<std::string, std::string, std::string, std::string>, FlowRow> flows;
    for (const Event& e : all) {
        if (e.kind == "progression") {
            std::optional<int> level = progressionLevel(e.name);
            if (!level) continue;
            // The row is created before the status is looked at, so a level whose events carry
            // none of the three statuses is still listed, with zeros.
            LevelRow& row = r.levels[*level];
            if (e.status == "Start") ++row.starts;
            else if (e.status == "Complete") ++row.completions;
            else if (e.status == "Fail") ++row.failures;
        } else if (e.kind == "design") {
            if (e.name == "GameLaunched") {
                ++r.launches;
            } else if (auto n = numberBetween(e.name, "Session:", ":Started")) {
                sessions.insert(*n);
            } else if (auto n = numberBetween(e.name, "Session:", ":Played")) {
                sessions.insert(*n);
                r.sessionSeconds += e.value.value_or(0);
            } else if (auto l = numberBetween(e.name, "Levels:", ":Started")) {
                // The condition tests whether a number was found, not the number itself, so level
                // 0 passes. Adding 1 matches progressionLevel, which keeps the funnel and the
                // level table on the same numbering.
                ++firstStarts[*l + 1];
            } else if (numberBetween(e.name, "Levels:", ":Completed")) {
                // Only the match matters here: the level number is discarded and the time goes
                // into one total. A record without a value adds 0.
                r.levelSeconds += e.value.value_or(0);
            } else if (auto ad = adRowOf(e.name)) {
                ++ads[{ad->placement, ad->what}];
            }
        } else {
            // The first event with a given key creates the row with zero totals, and later ones
            // add to it. The four text fields equal the key, so writing them again changes
            // nothing. An event without an amount still raises the count.
            FlowRow& f = flows[{e.flow, e.currency, e.type, e.itemId}];
            f.flow = e.flow;
            f.currency = e.currency;
            f.type = e.type;
            f.id = e.itemId;
            ++f.count;
            f.amount += e.amount;
        }
    }
    r.sessions = static_cast<int>(sessions.size());
    r.funnel.push_back({"launched", r.launches});
    // Indexing the map yields 0 for a level that was not started, so the funnel gets its launch
    // step plus exactly ten levels. Starts of higher levels stay out of it.
    for (int l = 1; l <= kFunnelLevels; ++l) r.funnel.push_back({"level " + std::to_string(l), firstStarts[l]});
    // Maps iterate in key order, which is what gives ads and resources their documented sorting.
    for (auto& [key, count] : ads) r.ads.push_back({key.first, key.second, count});
    for (auto& [key, row] : flows) r.resources.push_back(row);
    return r;
}

engine::Result<AnalyticsReport> AnalyticsReport::fromFolder(const std::string& folder) {
    const std::string sink = engine::Storage::join(folder, engine::AnalyticsService::kSinkFile);
    const std::string queue = engine::Storage::join(folder, engine::AnalyticsService::kQueueFile);
    const bool hasSink = engine::Storage::exists(sink), hasQueue = engine::Storage::exists(queue);
    if (!hasSink && !hasQueue)
        return engine::fail(folder, "", std::string("no analytics files here (") + engine::AnalyticsService::kSinkFile +
                                            ", " + engine::AnalyticsService::kQueueFile + ")");
    std::string texts[2];
    const std::string* paths[2] = {&sink, &queue};
    const bool has[2] = {hasSink, hasQueue};
    for (int i = 0; i < 2; ++i) {
        // A missing file leaves its text empty, which readLines takes as no lines, so one file is
        // enough for a report.
        if (!has[i]) continue;
        engine::Result<std::string> t = engine::Storage::readFile(*paths[i]);
        if (!t) return engine::fail(*paths[i], "", "cannot be read: " + t.problem().text());
        texts[i] = std::move(t).value();
    }
    return fromText(texts[0], texts[1]);
}

std::string AnalyticsReport::text() const {
    std::string out;
    out += "Events: " + std::to_string(events) + "\n";
    out += "Sessions: " + std::to_string(sessions) + ", play time " + duration(sessionSeconds) +
           " (ended sessions), level play time " + duration(levelSeconds) + " (completed levels)\n\n";

    out += "Levels (as the player sees them)\n";
    std::vector<std::vector<std::string>> rows{{"level", "starts", "completions", "failures", "completion rate"}};
    for (auto& [level, row] : levels)
        rows.push_back({std::to_string(level), std::to_string(row.starts), std::to_string(row.completions),
                        std::to_string(row.failures), percent(row.completions, row.starts)});
    if (levels.empty()) rows.push_back({"(none)", "", "", "", ""});
    out += table(rows) + "\n";

    out += "Funnel (first start of each level)\n";
    rows = {{"step", "players", "of launched"}};
    // Shares are relative to the launches, not to the step before: 3 launches and 1 start of level
    // 2 give 33.3%. Without a recorded launch the column shows dashes.
    for (const FunnelStep& s : funnel) rows.push_back({s.label, std::to_string(s.count), percent(s.count, launches)});
    out += table(rows) + "\n";

    out += "Advertisements by placement\n";
    rows = {{"placement", "what", "count"}};
    for (const AdRow& a : ads) rows.push_back({a.placement, a.what, std::to_string(a.count)});
    if (ads.empty()) rows.push_back({"(none)", "", ""});
    out += table(rows) + "\n";

    out += "Resource flows\n";
    rows = {{"flow", "currency", "type", "id", "events", "amount"}};
    for (const FlowRow& f : resources)
        rows.push_back({f.flow, f.currency, f.type, f.id, std::to_string(f.count), fixed(f.amount, 0)});
    if (resources.empty()) rows.push_back({"(none)", "", "", "", "", ""});
    out += table(rows);

    if (!skipped.empty()) out += "\nSkipped " + std::to_string(skipped.size()) + " line(s) that are no event record\n";
    return out;
}

std::string AnalyticsReport::funnelSvg() const {
    const int rowH = 44, top = 70, left = 150, barMax = 440, width = 720;
    const int height = top + rowH * static_cast<int>(funnel.size()) + 30;
    // Starting at 1 keeps the bar width division valid when every count is 0.
    int most = 1;
    for (const FunnelStep& s : funnel) most = std::max(most, s.count);
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"DejaVu Sans, sans-serif\">\n";
    o << "  <rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    o << "  <text x=\"20\" y=\"40\" font-size=\"22\" font-weight=\"bold\" fill=\"#1B2A4A\">Level funnel: "
         "players reaching each step</text>\n";
    for (size_t i = 0; i < funnel.size(); ++i) {
        const FunnelStep& s = funnel[i];
        const int y = top + rowH * static_cast<int>(i);
        // Widths scale to the largest count: 3 out of 8 gives 440 * 3 / 8 = 165. A small nonzero
        // count gets at least 2 so that it stays visible, while 0 draws no bar. The percentage
        // beside the bar is of launches, so the longest bar need not read 100%.
        const int w = s.count > 0 ? std::max(2, barMax * s.count / most) : 0;
        o << "  <text x=\"" << left - 12 << "\" y=\"" << y + 26 << "\" font-size=\"16\" text-anchor=\"end\" "
          << "fill=\"#1B2A4A\">" << xmlEscape(s.label) << "</text>\n";
        o << "  <rect x=\"" << left << "\" y=\"" << y + 8 << "\" width=\"" << w << "\" height=\"" << rowH - 14
          << "\" rx=\"6\" fill=\"" << (i == 0 ? "#3F6FD8" : "#FF8A3D") << "\"/>\n";
        o << "  <text x=\"" << left + w + 10 << "\" y=\"" << y + 26 << "\" font-size=\"15\" fill=\"#1B2A4A\">"
          << s.count << " (" << percent(s.count, launches) << ")</text>\n";
    }
    o << "</svg>\n";
    return o.str();
}

} // namespace Kernel::Analysis

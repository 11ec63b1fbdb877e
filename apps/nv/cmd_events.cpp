#include "commands.h"

#include "score_json.h"
#include "score_performance.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace nv::cli {

namespace {

char const* kind_name(playback::MidiEntryKind kind)
{
    switch (kind) {
    case playback::MidiEntryKind::Note:
        return "note";
    case playback::MidiEntryKind::Tempo:
        return "tempo";
    case playback::MidiEntryKind::Channel:
        return "channel";
    }
    return "?";
}

// The list is written by hand rather than through a JSON document: the large scores give
// hundreds of thousands of entries, and all but the tempo texts are integers or booleans. A text
// takes the form every JSON view uses for stored texts (a string, or {"hex": ...} for bytes that
// do not decode).
void write_json(std::ostream& out, playback::TMidiEventList const& list)
{
    out << "[";
    bool first = true;
    for (auto const& e : list.entries()) {
        out << (first ? "\n" : ",\n");
        first = false;
        out << R"({"time":)" << e.time << R"(,"kind":)" << static_cast<int>(e.kind) << R"(,"status":)"
            << static_cast<int>(e.status) << R"(,"b2":)" << static_cast<int>(e.b2) << R"(,"b3":)"
            << static_cast<int>(e.b3) << R"(,"track":)" << e.track << R"(,"index":)" << e.index << R"(,"kan":)" << e.kan
            << R"(,"text":)" << (e.text.empty() ? std::string(R"("")") : TextToJson(e.text).dump()) << R"(,"report":)"
            << (e.report == playback::Report::Listener ? "true" : "false") << "}";
    }
    out << "\n]\n";
}

void write_text(std::ostream& out, playback::TMidiEventList const& list)
{
    for (auto const& e : list.entries()) {
        out << e.time << "\t" << kind_name(e.kind) << "\t" << std::hex << static_cast<int>(e.status) << std::dec << "\t"
            << static_cast<int>(e.b2) << "\t" << static_cast<int>(e.b3) << "\ttrack " << e.track << "\tevent "
            << e.index << "\tkan " << e.kan;
        if (!e.text.empty())
            out << "\t" << e.text;
        if (e.report == playback::Report::Silent)
            out << "\t(not reported)";
        out << "\n";
    }
}

} // namespace

Command AddEventsCommand(CLI::App& app)
{
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    auto* sub = app.add_subcommand("events", "Print the timed MIDI list the player builds for a score");
    sub->add_option("FILE", *file, "Score file or http(s) address")->required();
    sub->add_flag("--json", *json, "Print the list as JSON");
    return { sub, [file, json] {
                auto const list = BuildScorePerformance(*file);
                std::ostringstream out;
                if (*json)
                    write_json(out, list);
                else
                    write_text(out, list);
                std::cout << out.str();
            } };
}

} // namespace nv::cli

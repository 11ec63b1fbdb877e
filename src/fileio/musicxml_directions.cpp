/*
 * Turns the untimed events of a track into MusicXML directions, sounds and barlines, and plans
 * where the volta brackets begin and end. WriteDirectionEvent takes one event and tries dynamics,
 * then navigation marks, then the single kinds, then the two word tables. PlanEndings belongs to
 * the planning stage: it fills the ending fields of the measures, which WriteBarline reads once
 * output has begun. The writing methods append to m_xml, so each Open needs its Close in the right
 * place. They also rely on the part and measure state (m_topPart, m_codaSeen, m_measureNumber,
 * m_cursor) that the part and measure writers set beforehand.
 */
#include "document/event_payloads.h"
#include "document/track_queries.h"
#include "fileio/musicxml_parts.h"

#include <algorithm>
#include <cmath>

namespace nv::musicxml {

namespace {

// The words of the expression texts (kinds 66 to 88) and the tempo-change words (92 to 98).
constexpr std::array<char const*, 23> ExpressionWords = { "ad lib.", "animato", "cantabile", "con brio", "dolce",
    "espressivo", "grazioso", "legato", "maestoso", "marcato", "meno mosso", "poco a poco", "più mosso", "semplice",
    "simile", "solo", "sostenuto", "sotto voce", "staccato", "subito", "tenuto", "tutti", "volta subito" };
// Indexed by the kind's distance from the first tempo word, so the order must follow the event
// kinds: 92 gives "accel.", 96 "rit." and 98 "string.".
constexpr std::array<char const*, 7> TempoWords
    = { "accel.", "allarg.", "rall.", "ritard.", "rit.", "rubato", "string." };
// Also indexed by kind, counted from DynamicFff: the order, from loudest to softest, is that of
// the event kinds and cannot be changed by itself.
constexpr std::array<char const*, 8> DynamicNames = { "fff", "ff", "f", "mf", "mp", "p", "pp", "ppp" };

// Ticks of one beat of a tempo mark's unit (the values of the document's tempo unit).
std::int32_t UnitTicks(std::uint8_t unit)
{
    // A quarter is 960 ticks, and plain and dotted values alternate from the dotted half on: unit
    // 1 is 2880, a dotted half, and unit 5 is 720, a dotted eighth. A unit past the table counts
    // as a quarter.
    static constexpr std::array<std::int32_t, 9> Ticks = { 3840, 2880, 1920, 1440, 960, 720, 480, 360, 240 };
    return unit < Ticks.size() ? Ticks[unit] : 960;
}

} // namespace

// Ends the hairpins and octave lines that the plan lists under this event. WriteMeasure calls it
// in the first voice's pass before it writes the event itself, so a span that stops where another
// starts is closed first. No move is made here: the stop falls where the cursor already stands.
void Exporter::WriteStops(TrackPlan const& plan, std::int32_t index)
{
    auto const found = plan.stops.find(index);
    if (found == plan.stops.end())
        return;
    for (SpanStop stop : found->second) {
        m_xml.Open("direction");
        m_xml.Open("direction-type");
        // The size must equal the one WriteDirectionEvent gives the start of the octave shift,
        // which is 8 there too.
        if (stop == SpanStop::Wedge)
            m_xml.Element("wedge", {}, { { "type", "stop" } });
        else
            m_xml.Element("octave-shift", {}, { { "type", "stop" }, { "size", "8" } });
        m_xml.Close();
        m_xml.Close();
    }
}

// The content callback runs at once, between the opening and closing of direction-type, and must
// return with exactly one direction-type open. A null placement leaves the attribute out, and an
// empty sound list leaves out the sound, which MusicXML wants after the direction types.
void Exporter::WriteDirection(
    char const* placement, std::function<void()> const& content, std::vector<XmlAttribute> const& sound)
{
    m_xml.Open("direction",
        placement ? std::vector<XmlAttribute> { { "placement", placement } } : std::vector<XmlAttribute> {});
    m_xml.Open("direction-type");
    content();
    m_xml.Close();
    if (!sound.empty())
        m_xml.Element("sound", {}, sound);
    m_xml.Close();
}

// Empty text writes nothing at all, not even the sound passed with it.
void Exporter::WriteWords(std::string const& text, char const* placement, std::vector<XmlAttribute> const& sound)
{
    if (text.empty())
        return;
    WriteDirection(
        placement, [&] { m_xml.Element("words", text); }, sound);
}

// A segno, coda, jump or Fine is printed above the top part that has it. The parts below keep its
// sound, which the player follows; MusicXML has no unprinted segno, coda or words, so there the
// sound stands alone.
void Exporter::WriteNavigation(
    EventKind kind, std::function<void()> const& content, std::vector<XmlAttribute> const& sound)
{
    // The test also records the mark as printed, so it may be made just once for an event; a
    // second call would report it as already printed.
    if (PrintsScoreMark(kind))
        WriteDirection("above", content, sound);
    else
        m_xml.Element("sound", {}, sound);
}

// Returns true when the kind was a navigation mark and has been written, which tells
// WriteDirectionEvent to stop. False means that nothing was written and the event is still to be
// handled.
bool Exporter::WriteNavigationEvent(EventKind kind)
{
    // For signs that have an element of their own; the jumps below are printed as words instead.
    // Both return true so that the switch can return their result directly.
    auto mark = [&](char const* element, std::vector<XmlAttribute> const& sound) {
        WriteNavigation(
            kind, [&] { m_xml.Element(element); }, sound);
        return true;
    };
    auto jump = [&](char const* text, std::vector<XmlAttribute> const& sound) {
        WriteNavigation(
            kind, [&] { m_xml.Element("words", text); }, sound);
        return true;
    };
    switch (kind) {
    case EventKind::Segno:
        return mark("segno", { { "segno", "segno" } });
    case EventKind::SecondSegno:
        return mark("segno", { { "segno", "segno2" } });
    case EventKind::Coda:
        // The first coda mark is where the music jumps from, the second where it lands.
        if (!m_codaSeen) {
            // The flag is cleared at the start of each part, so every part counts its own codas
            // and gives the same sounds for the same marks. Without that, the first coda of a
            // lower part would be taken for the landing place.
            m_codaSeen = true;
            return jump("To Coda", { { "tocoda", "coda" } });
        }
        return mark("coda", { { "coda", "coda" } });
    case EventKind::DaCapo:
        return jump("D.C.", { { "dacapo", "yes" } });
    case EventKind::DalSegno:
        return jump("D.S.", { { "dalsegno", "segno" } });
    case EventKind::DalSegnoSegno:
        return jump("D.S.S.", { { "dalsegno", "segno2" } });
    case EventKind::Fine:
        return jump("Fine", { { "fine", "yes" } });
    // The "al Coda" and "al Fine" forms differ from the plain jumps in their words alone. Where to
    // leave the repeated passage is told by the tocoda and fine sounds at the marks themselves.
    case EventKind::DaCapoAlCoda:
        return jump("D.C. al Coda", { { "dacapo", "yes" } });
    case EventKind::DaCapoAlFine:
        return jump("D.C. al Fine", { { "dacapo", "yes" } });
    case EventKind::DalSegnoAlCoda:
        return jump("D.S. al Coda", { { "dalsegno", "segno" } });
    case EventKind::DalSegnoAlFine:
        return jump("D.S. al Fine", { { "dalsegno", "segno" } });
    default:
        return false;
    }
}

// Writes the printed metronome in the mark's own unit and the sound in quarters. With unit 3 (1440
// ticks) at 80 beats, the mark is dotted, its plain value is 1440 * 2 / 3 = 960, a quarter, and
// the sound's tempo is 80 * 1440 / 960 = 120.
void Exporter::WriteTempoMark(TNoteEvent const& event)
{
    TempoPayload const tempo { event.payload() };
    std::int32_t const bpm = tempo.BeatsPerMinute();
    // Leaving here, before PrintsScoreMark is asked, also means that a mark without a tempo does
    // not use up the place of a valid one in a lower part.
    if (bpm <= 0)
        return;
    std::int32_t const ticks = UnitTicks(tempo.Unit());
    // These four are one and a half times a plain value, which is why two thirds of them gives the
    // unit to name: 360 becomes 240, a dotted 16th.
    bool const dotted = ticks == 2880 || ticks == 1440 || ticks == 720 || ticks == 360;
    std::int32_t const plain = dotted ? ticks * 2 / 3 : ticks;
    char const* unit = plain == 3840 ? "whole"
        : plain == 1920              ? "half"
        : plain == 960               ? "quarter"
        : plain == 480               ? "eighth"
                                     : "16th";
    std::string const text = Utf8(TempoFields::Text.Read(event.payload()));
    // The sound's tempo counts quarter notes per minute.
    double const quarters = bpm * static_cast<double>(ticks) / 960.0;
    // Printed above the top part that has it; below, the metronome stays unprinted (its words,
    // which cannot be, are left out) with the sound.
    bool const printed = PrintsScoreMark(event.Kind);
    WriteDirection("above",
        [&] {
            // Words and metronome need a direction-type each within the same direction. The one
            // opened by WriteDirection is therefore closed here and a second one opened, which
            // WriteDirection closes after the callback; the nesting stays balanced.
            if (printed && !text.empty()) {
                m_xml.Element("words", text);
                m_xml.Close();
                m_xml.Open("direction-type");
            }
            if (printed)
                m_xml.Open("metronome");
            else
                m_xml.Open("metronome", { { "print-object", "no" } });
            m_xml.Element("beat-unit", unit);
            if (dotted)
                m_xml.Element("beat-unit-dot");
            m_xml.Element("per-minute", bpm);
            m_xml.Close();
        },
        { { "tempo", DecimalText(std::round(quarters * 100.0) / 100.0) } });
}

// Writes at the current cursor, so the caller moves there first. A kind that none of the steps
// recognizes, such as a clef, writes nothing.
void Exporter::WriteDirectionEvent(TrackPlan const& plan, std::int32_t index)
{
    auto const& event = *plan.track->Event(index);
    EventKind const kind = event.Kind;
    auto const byte = KindByte(kind);

    if (IsDynamicWordKind(kind)) {
        WriteDirection("below", [&] {
            m_xml.Open("dynamics");
            // The lookup has no bounds check of its own: it holds as long as IsDynamicWordKind
            // accepts just the eight kinds that begin with DynamicFff.
            m_xml.Element(DynamicNames[byte - KindByte(EventKind::DynamicFff)]);
            m_xml.Close();
        });
        return;
    }
    if (WriteNavigationEvent(kind))
        return;
    switch (kind) {
    case EventKind::CrescWord:
        return WriteWords("cresc.", "below");
    case EventKind::DecrescWord:
        return WriteWords("decresc.", "below");
    case EventKind::DimWord:
        return WriteWords("dim.", "below");
    case EventKind::RfzWord:
    case EventKind::SfzWord:
        WriteDirection("below", [&] {
            m_xml.Open("dynamics");
            m_xml.Element(kind == EventKind::RfzWord ? "rfz" : "sfz");
            m_xml.Close();
        });
        return;
    // Only the start is written here. The end comes from the stops in the plan, through
    // WriteStops.
    case EventKind::CrescendoHairpin:
    case EventKind::DecrescendoHairpin:
        WriteDirection("below", [&] {
            m_xml.Element(
                "wedge", {}, { { "type", kind == EventKind::CrescendoHairpin ? "crescendo" : "diminuendo" } });
        });
        return;
    case EventKind::TempoMark:
        return WriteTempoMark(event);
    // With line set to "no", the pedal shows as signs at its start and stop instead of a line
    // between them.
    case EventKind::PedalDown:
    case EventKind::PedalUp:
        WriteDirection("below", [&] {
            m_xml.Element(
                "pedal", {}, { { "type", kind == EventKind::PedalDown ? "start" : "stop" }, { "line", "no" } });
        });
        return;
    // Styles 0 and 1 become a real octave shift, whose end WriteStops writes. Higher styles are
    // plain words and have no end to write.
    case EventKind::OctaveLine: {
        std::uint8_t const style = OctaveLinePayload { event.payload() }.Style();
        if (style > 1) {
            // Doubling an octave has no octave shift of its own: it is written as words.
            return WriteWords(style == 2 ? "coll' 8va" : "coll' 8va bassa", style == 2 ? "above" : "below");
        }
        // An 8va line shows notes an octave below where they sound: the shift is down.
        WriteDirection(style == 0 ? "above" : "below", [&] {
            m_xml.Element("octave-shift", {}, { { "type", style == 0 ? "down" : "up" }, { "size", "8" } });
        });
        return;
    }
    case EventKind::TextBlock:
    case EventKind::TextSign:
    case EventKind::TextSign112:
    case EventKind::TextSign113:
    case EventKind::TextSign114: {
        std::string const text = Utf8(TextFields::LayoutOf(kind).text.Read(event.payload()));
        return WriteWords(text, "above");
    }
    // Nothing is printed for a program change, so the sound stands in the measure without a
    // direction. Programs are stored from 0 and MusicXML counts from 1: 0 becomes 1, 127 becomes
    // 128, and a value out of range is first brought to the nearer end.
    case EventKind::ProgramChange: {
        std::int32_t const program = ProgramChangePayload { event.payload() }.Program();
        m_xml.Open("sound");
        m_xml.Open("midi-instrument", { { "id", plan.id + "-I1" } });
        m_xml.Element("midi-program", std::clamp(program, 0, 127) + 1);
        m_xml.Close();
        m_xml.Close();
        return;
    }
    default:
        break;
    }
    // The first expression kind is 66, so kind 68 takes entry 2, "cantabile". The range test keeps
    // the index within the table.
    if (KindInRange(kind, EventKind::FirstExpressionText, EventKind::LastExpressionText))
        return WriteWords(ExpressionWords[byte - KindByte(EventKind::FirstExpressionText)], "above");
    if (KindInRange(kind, EventKind::FirstTempoWord, EventKind::LastTempoWord))
        return WriteWords(TempoWords[byte - KindByte(EventKind::FirstTempoWord)], "above");
}

// True the first time a kind appears at a given measure and cursor position, false from then on.
// The parts are written from the top down and WritePart does not clear the set, so the topmost
// part with the mark prints it: a segno in parts 1 and 2 prints in part 1, a Fine found just in
// part 2 prints there.
bool Exporter::PrintsScoreMark(EventKind kind)
{
    return m_printedScoreMarks.insert({ m_measureNumber, KindByte(kind), m_cursor }).second;
}

// Writes a dynamic given as free text, with its loudness if the velocity is above 0. Velocity 90
// gives 100, and 64 gives 64 * 10000 / 90 = 7111.1, rounded and divided to 71.11.
void Exporter::WriteDynamicMark(std::string const& stored, std::int32_t velocity)
{
    // The marks MusicXML names have elements of their own; any other text is an other-dynamics.
    static constexpr std::array<char const*, 23> Named = { "pppppp", "ppppp", "pppp", "ppp", "pp", "p", "mp", "mf", "f",
        "ff", "fff", "ffff", "fffff", "ffffff", "sf", "sfp", "sfpp", "fp", "rf", "rfz", "sfz", "sffz", "fz" };
    std::string const text = Utf8(stored);
    if (text.empty())
        return;
    // The text must match exactly, case included, because a named mark becomes the name of an XML
    // element. Anything else has to go in as content.
    bool const named
        = std::find_if(Named.begin(), Named.end(), [&](char const* name) { return text == name; }) != Named.end();
    m_xml.Open("direction", { { "placement", "below" } });
    m_xml.Open("direction-type");
    m_xml.Open("dynamics");
    if (named)
        m_xml.Element(text);
    else
        m_xml.Element("other-dynamics", text);
    // Closes dynamics and direction-type; the direction itself stays open for the sound.
    m_xml.Close();
    m_xml.Close();
    // The sound's dynamics count in percent of velocity 90, the velocity of a forte.
    if (velocity > 0)
        m_xml.Element("sound", {}, { { "dynamics", DecimalText(std::round(velocity * 10000.0 / 90.0) / 100.0) } });
    m_xml.Close();
}

// Gives each Ending event a start on the measure it stands in and a stop on the measure where its
// bracket closes. It needs the finished measures and their right barlines, so PlanTrack calls it
// after PlanSpans.
void Exporter::PlanEndings(TrackPlan& plan)
{
    auto const& track = *plan.track;
    // Which measure each barline ends.
    std::unordered_map<std::int32_t, std::size_t> measure_of_barline;
    for (std::size_t m = 0; m < plan.measures.size(); ++m) {
        if (plan.measures[m].rightBarline >= 0)
            measure_of_barline[plan.measures[m].rightBarline] = m;
    }
    for (std::size_t m = 0; m < plan.measures.size(); ++m) {
        auto const& span = plan.measures[m];
        for (std::int32_t i = span.first; i < span.last; ++i) {
            auto const& event = *track.Event(i);
            if (event.Kind != EventKind::Ending)
                continue;
            EndingPayload const ending { event.payload() };
            std::string numbers;
            // Joins the passes on which the ending is taken: passes 1 and 3 give "1, 3". An ending
            // without any pass is numbered "1", since the number may not be empty: an empty string
            // means "no ending" in the plan.
            for (std::int32_t pass = 1; pass <= 8; ++pass) {
                if (!ending.TakenOnPass(pass))
                    continue;
                if (!numbers.empty())
                    numbers += ", ";
                numbers += std::to_string(pass);
            }
            if (numbers.empty())
                numbers = "1";
            // The bracket ends at the barline so many barlines after it.
            std::int32_t remaining = std::max<std::int32_t>(ending.BarlineCount(), 1);
            // If no barline follows, the bracket stops in the measure where it starts.
            std::size_t stop = m;
            // Every barline counts down, but only one that closes a measure moves the stop. With a
            // count of 2 and the ending in the third measure, the barlines closing the third and
            // fourth measures are counted and the stop lands on the fourth.
            for (std::int32_t j = i + 1; j < track.EventCount(); ++j) {
                if (!IsBarlineKind(track.Event(j)->Kind))
                    continue;
                auto found = measure_of_barline.find(j);
                if (found != measure_of_barline.end())
                    stop = found->second;
                if (--remaining == 0)
                    break;
            }
            // A measure holds one start and one stop, and the first ending to claim them keeps
            // them. A later one that collides on either side is dropped whole, so that no start is
            // left without its stop.
            if (!plan.measures[m].endingStart.empty() || !plan.measures[stop].endingStop.empty())
                continue;
            plan.measures[m].endingStart = numbers;
            plan.measures[stop].endingStop = numbers;
            // Form 0 leaves the bracket open at its right end, which MusicXML calls "discontinue";
            // other forms close it with a downward stroke, "stop".
            plan.measures[stop].endingDiscontinue = ending.Form() == 0;
        }
    }
}

std::vector<XmlAttribute> Exporter::EndingAttributes(std::string const& number, char const* type) const
{
    // Every part has the endings, as readers take them for the whole score; the bracket and its
    // numbers are printed over the top part only.
    std::vector<XmlAttribute> attributes = { { "number", number }, { "type", type } };
    if (!m_topPart)
        attributes.push_back({ "print-object", "no" });
    return attributes;
}

// Writes the left or right barline of a measure, or nothing when it is a plain single line without
// repeat or ending, which readers assume anyway. Within the element, the order bar-style, ending,
// repeat is fixed by the MusicXML schema.
void Exporter::WriteBarline(TrackPlan const& plan, MeasureSpan const& span, bool left)
{
    if (left) {
        bool const repeat = span.forwardRepeat;
        if (!repeat && span.endingStart.empty())
            return;
        m_xml.Open("barline", { { "location", "left" } });
        if (repeat)
            m_xml.Element("bar-style", "heavy-light");
        if (!span.endingStart.empty())
            m_xml.Element("ending", span.endingStart, EndingAttributes(span.endingStart, "start"));
        if (repeat)
            m_xml.Element("repeat", {}, { { "direction", "forward" } });
        m_xml.Close();
        return;
    }
    // The index is negative when the music stops without a closing barline; the measure then ends
    // as with a single one.
    TNoteEvent const* barline = span.rightBarline >= 0 ? plan.track->Event(span.rightBarline) : nullptr;
    EventKind const kind = barline ? barline->Kind : EventKind::SingleBarline;
    bool const repeat_end = span.backwardRepeat;
    char const* style = nullptr;
    // A repeat start that closes a measure takes the default branch: its sign is written as the
    // left barline of the next measure.
    switch (kind) {
    case EventKind::DoubleBarline:
        style = "light-light";
        break;
    case EventKind::HeavyLightBarline:
        style = "heavy-light";
        break;
    case EventKind::FinalBarline:
    case EventKind::RepeatEnd:
    case EventKind::RepeatEndSecondStyle:
        style = "light-heavy";
        break;
    case EventKind::InvisibleBarline:
        style = "none";
        break;
    default:
        break;
    }
    // ShareRepeats may have brought the repeat from another part, so this part's own barline can
    // be of any kind; the repeat style overrules it.
    if (repeat_end)
        style = "light-heavy";
    if (!style && !repeat_end && span.endingStop.empty())
        return;
    m_xml.Open("barline", { { "location", "right" } });
    if (style)
        m_xml.Element("bar-style", style);
    if (!span.endingStop.empty())
        m_xml.Element("ending", {}, EndingAttributes(span.endingStop, span.endingDiscontinue ? "discontinue" : "stop"));
    if (repeat_end) {
        std::int32_t const times = span.repeatTimes;
        std::string const times_text = std::to_string(times);
        std::vector<XmlAttribute> attributes = { { "direction", "backward" } };
        // Playing twice is what a repeat means without the attribute, so only three passes or more
        // are spelled out.
        if (times > 2)
            attributes.push_back({ "times", times_text });
        m_xml.Element("repeat", {}, attributes);
    }
    m_xml.Close();
}

} // namespace nv::musicxml

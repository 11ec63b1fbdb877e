/*
 * Turns a score document into a MusicXML partwise text. Run first plans every track (measures,
 * endings and further data per event), brings the parts to the same number of measures and shares
 * their repeats, and only then writes the header, the part list and the parts. WriteMeasure writes
 * the voices of a measure one after another, with MoveTo setting the time back or forward between
 * them. Two counts run through the code: ticks within the measure, held in m_cursor, and written
 * measure numbers, of which a multi-measure rest uses several although it is a single entry in the
 * plan.
 */
#include "fileio/musicxml_export.h"

#include "document/event_payloads.h"
#include "document/key_spelling.h"
#include "document/page_records.h"
#include "document/track_queries.h"
#include "fileio/musicxml_parts.h"

#include <algorithm>
#include <cmath>

namespace nv::musicxml {

namespace {

// Whether an event takes time in its measure: what makes a barline close the measure before it.
bool IsTimedEvent(TNoteEvent const& event)
{
    return IsChordKind(event.Kind) || event.Kind == EventKind::MultiMeasureRest
        || event.Kind == EventKind::MeasureRepeat;
}

// Tenths per millimetre with the scaling the export declares: 40 tenths (a staff height) to 7 mm.
constexpr double TenthsPerMm = 40.0 / 7.0;

} // namespace

Exporter::Exporter(TNoteData const& document, platform::TextCodec const& codec)
    : m_doc(document)
    , m_codec(codec)
{
}

// Converts stored text for the XML. ASCII bytes mean the same in CP949 and UTF-8, so plain ASCII
// skips the codec. If the codec cannot convert the text, its ASCII characters survive and the rest
// is replaced byte by byte.
std::string Exporter::Utf8(std::string const& cp949) const
{
    bool ascii = true;
    for (char const c : cp949)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return cp949;
    if (auto converted = m_codec.Cp949ToUtf8(cp949))
        return *converted;
    // Bytes that are not CP949 cannot be named in Unicode: each stands as a question mark.
    std::string text = cp949;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    }
    return text;
}

// The order of the steps matters: padding needs the measure counts of all plans, sharing needs the
// padded measures, and the writers need the final plans.
std::string Exporter::Run()
{
    m_plans.resize(static_cast<std::size_t>(m_doc.TrackCount()));
    // About 700 bytes of MusicXML an event: a chord of two voices with its pitches and notations.
    std::size_t events = 0;
    for (std::int32_t t = 0; t < m_doc.TrackCount(); ++t)
        events += static_cast<std::size_t>(m_doc.Track(t)->EventCount());
    // An estimate that saves repeated growth of the text, not a limit: 10,000 events reserve
    // 7,065,536 bytes.
    m_xml.Reserve(events * 700 + 65536);
    for (std::int32_t t = 0; t < m_doc.TrackCount(); ++t)
        PlanTrack(t, m_plans[static_cast<std::size_t>(t)]);

    // Every part must have as many measures as the longest one.
    std::int32_t measures = 0;
    for (auto const& plan : m_plans)
        measures = std::max(measures, plan.measureCount);
    // Parts of 12 and 10 measures get two measures added to the second. An added measure has an
    // empty event range and so is written without notes; its length is that of the part's last
    // measure, or 3840 ticks, four quarters.
    for (auto& plan : m_plans) {
        while (plan.measureCount < measures) {
            MeasureSpan span;
            span.first = span.last = plan.track->EventCount();
            span.length = plan.measures.empty() ? 3840 : plan.measures.back().length;
            plan.measures.push_back(span);
            ++plan.measureCount;
        }
    }

    // Comes after the padding so that the added measures receive the repeats and endings of the
    // other parts as well.
    ShareRepeats();

    // Line and page starts of the stored page lines, by the measure they begin with.
    std::int32_t first_measure = 1;
    // Lines of 4, 5 and 3 measures start at measures 1, 5 and 10. Measure 1 is not recorded, as
    // the first line needs no break; for the others the stored flag says whether the line also
    // begins a new page.
    std::int32_t previous_page = -1;
    for (auto const& line : m_doc.Pages.lines) {
        if (first_measure > 1)
            m_lineStarts[first_measure] = line.page != previous_page;
        previous_page = line.page;
        first_measure += std::max(line.measureCount, 0);
    }

    m_xml.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    m_xml.Raw("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
              "\"http://www.musicxml.org/dtds/partwise.dtd\">");
    m_xml.Open("score-partwise", { { "version", "4.0" } });
    WriteHeader();
    WritePartList();
    for (std::size_t p = 0; p < m_plans.size(); ++p)
        WritePart(m_plans[p], p == 0);
    m_xml.Close();
    return m_xml.Take();
}

// Writes work, identification, defaults and credits, in the order in which MusicXML requires them
// before the part list.
void Exporter::WriteHeader()
{
    auto const& pages = m_doc.Pages;
    // The title is the first centred text of the first page, the composer the first text set
    // right; the other page texts go over as credits of their own.
    std::string title;
    std::string composer;
    for (auto const& text : pages.pageTexts) {
        // A page number of 0 counts as the first page too. The composer, by contrast, may come
        // from any page.
        if (text.Page <= 1 && title.empty() && text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Centred))
            title = Utf8(text.Text);
        if (composer.empty() && text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Right))
            composer = Utf8(text.Text);
    }
    // Work title and creator take one line each; text without a line break is kept whole. The
    // credits below still get the full text.
    auto first_line = [](std::string const& text) {
        std::string line = text.substr(0, text.find_first_of("\r\n"));
        return line;
    };
    if (!title.empty()) {
        m_xml.Open("work");
        m_xml.Element("work-title", first_line(title));
        m_xml.Close();
    }
    m_xml.Open("identification");
    if (!composer.empty())
        m_xml.Element("creator", first_line(composer), { { "type", "composer" } });
    m_xml.Open("encoding");
    m_xml.Element("software", "nv");
    // Tells readers that the line breaks are given explicitly by print elements, as WritePrint
    // writes them.
    m_xml.Element("supports", {},
        { { "element", "print" }, { "type", "yes" }, { "value", "yes" }, { "attribute", "new-system" } });
    m_xml.Close();
    m_xml.Close();

    double const width_mm = pages.paperWidthMM;
    double const height_mm = pages.paperHeightMM;
    // Page layout and credits are both computed from the paper size, so without a positive width
    // and height neither is written.
    bool const sized = width_mm > 0 && height_mm > 0;
    m_xml.Open("defaults");
    m_xml.Open("scaling");
    m_xml.Element("millimeters", "7");
    m_xml.Element("tenths", "40");
    m_xml.Close();
    if (sized) {
        // Margins are stored in ten-thousandths of the paper's width (left, right) or height.
        m_xml.Open("page-layout");
        // At 40 tenths to 7 mm, a page 297 mm high becomes 1697 tenths and a width of 210 mm
        // becomes 1200.
        m_xml.Element("page-height", DecimalText(std::round(height_mm * TenthsPerMm)));
        m_xml.Element("page-width", DecimalText(std::round(width_mm * TenthsPerMm)));
        m_xml.Open("page-margins", { { "type", "both" } });
        // A margin of 500 units on a width of 210 mm is 10.5 mm, which gives 60 tenths.
        auto tenths
            = [](double mm, std::int32_t units) { return DecimalText(std::round(mm * units / 10000.0 * TenthsPerMm)); };
        m_xml.Element("left-margin", tenths(width_mm, pages.marginLeft));
        m_xml.Element("right-margin", tenths(width_mm, pages.marginRight));
        m_xml.Element("top-margin", tenths(height_mm, pages.marginTop));
        m_xml.Element("bottom-margin", tenths(height_mm, pages.marginBottom));
        m_xml.Close();
        m_xml.Close();
    }
    m_xml.Close();

    if (!sized)
        return;
    for (auto const& text : pages.pageTexts) {
        std::string const words = Utf8(text.Text);
        if (words.empty())
            continue;
        m_xml.Open("credit", { { "page", std::to_string(std::max(text.Page, 1)) } });
        std::string const utf8 = words;
        // Compared with the full converted text, as title and composer are kept uncut; only their
        // header entries are shortened to one line.
        if (utf8 == title)
            m_xml.Element("credit-type", "title");
        else if (utf8 == composer)
            m_xml.Element("credit-type", "composer");
        char const* justify = text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Centred) ? "center"
            : text.Alignment == static_cast<std::int32_t>(PageTextAlignment::Right)                   ? "right"
                                                                                                      : "left";
        double const x = width_mm * TenthsPerMm * text.X / 10000.0;
        // Stored positions count down from the top of the page, MusicXML's up from the bottom,
        // hence the subtraction. A Y of 1000 on 297 mm lands at nine tenths of the height, 1527.
        double const y = height_mm * TenthsPerMm * (1.0 - text.Y / 10000.0);
        m_xml.Element("credit-words", utf8,
            { { "default-x", DecimalText(std::round(x)) }, { "default-y", DecimalText(std::round(y)) },
                { "justify", justify }, { "valign", "top" } });
        m_xml.Close();
    }
}

// Lists the parts with their instruments and MIDI settings, and places the group starts and stops
// between them. Brackets use group number 1 and braces number 2, so that a stop is matched with
// its own start.
void Exporter::WritePartList()
{
    m_xml.Open("part-list");
    std::int32_t group = 0;
    bool bracket_open = false;
    std::int32_t bracket_number = 0;
    bool brace_open = false;
    for (std::size_t p = 0; p < m_plans.size(); ++p) {
        auto const& plan = m_plans[p];
        auto const& track = *plan.track;
        // Brace pairs and bracket groups become part groups around their parts.
        bool const bracket_member = track.GroupKind == 3;
        // A bracket has no end marker of its own: it ends before the first track that is no member
        // or has another group number. Tracks numbered 1, 1, 2 give one group around the first two
        // parts and a new one from the third.
        if (bracket_open && (!bracket_member || track.GroupNumber != bracket_number)) {
            m_xml.Element("part-group", {}, { { "type", "stop" }, { "number", "1" } });
            bracket_open = false;
        }
        if (bracket_member && !bracket_open) {
            m_xml.Open("part-group", { { "type", "start" }, { "number", "1" } });
            m_xml.Element("group-symbol", "bracket");
            m_xml.Element("group-barline", "yes");
            m_xml.Close();
            bracket_open = true;
            bracket_number = track.GroupNumber;
            ++group;
        }
        // Kind 1 opens the brace before its part and kind 2, tested after the part is written,
        // closes it, so both parts lie inside.
        if (track.GroupKind == 1 && !brace_open) {
            m_xml.Open("part-group", { { "type", "start" }, { "number", "2" } });
            m_xml.Element("group-symbol", "brace");
            m_xml.Element("group-barline", "yes");
            m_xml.Close();
            brace_open = true;
        }

        m_xml.Open("score-part", { { "id", plan.id } });
        std::string const name = Utf8(track.ShownName());
        // MusicXML requires a part-name, so a nameless track gets an empty one that is marked as
        // not printed.
        if (name.empty())
            m_xml.Element("part-name", {}, { { "print-object", "no" } });
        else
            m_xml.Element("part-name", name);
        std::string const instrument = plan.id + "-I1";
        // A percussion track with planned drums declares an instrument for each drum key; every
        // other track has a single one, with the id ending in "-I1".
        if (track.Percussion == 1 && !plan.drums.empty()) {
            for (auto const& [key, id] : plan.drums) {
                m_xml.Open("score-instrument", { { "id", id } });
                m_xml.Element("instrument-name", "Drum " + std::to_string(key));
                m_xml.Close();
            }
        } else {
            m_xml.Open("score-instrument", { { "id", instrument } });
            m_xml.Element("instrument-name", name.empty() ? plan.id : name);
            m_xml.Close();
        }
        // Writes the MIDI settings of one instrument. Program and drum key are stored from 0 and
        // written from 1, so key 36 becomes 37; the channel was already counted from 1 in
        // PlanTrack. A volume of 100 becomes 78.74 percent.
        auto midi = [&](std::string const& id, std::optional<std::int32_t> unpitched) {
            m_xml.Open("midi-instrument", { { "id", id } });
            m_xml.Element("midi-channel", plan.channel);
            if (!unpitched)
                m_xml.Element("midi-program", std::clamp(track.Program, 0, 127) + 1);
            else
                m_xml.Element("midi-unpitched", *unpitched + 1);
            // The stored volume is the MIDI channel volume (0 to 127); MusicXML counts in percent.
            m_xml.Element("volume", DecimalText(std::clamp(track.Volume, 0, 127) * 100.0 / 127.0));
            m_xml.Close();
        };
        // A second loop over the same drums, because all score-instrument elements of a part must
        // come before its midi-instrument elements.
        if (track.Percussion == 1 && !plan.drums.empty()) {
            for (auto const& [key, id] : plan.drums)
                midi(id, key);
        } else {
            midi(instrument, std::nullopt);
        }
        m_xml.Close();

        if (track.GroupKind == 2 && brace_open) {
            m_xml.Element("part-group", {}, { { "type", "stop" }, { "number", "2" } });
            brace_open = false;
        }
    }
    // Closes what is still open after the last part: a brace without its second half, or a bracket
    // that reaches the bottom of the score.
    if (brace_open)
        m_xml.Element("part-group", {}, { { "type", "stop" }, { "number", "2" } });
    if (bracket_open)
        m_xml.Element("part-group", {}, { { "type", "stop" }, { "number", "1" } });
    m_xml.Close();
}

// Prepares everything the writers need to know about a track. PlanSpans goes first because
// PlanEndings looks up the measures by their barlines. The id counts from 1, so track 0 is P1; a
// track without a channel at index 17 gets 17 % 16 + 1 = 2.
void Exporter::PlanTrack(std::int32_t index, TrackPlan& plan)
{
    auto const& track = *m_doc.Track(index);
    plan.track = &track;
    plan.id = "P" + std::to_string(index + 1);
    // Channels 0 to 15 as stored; a track without one takes the channel of its place.
    plan.channel = track.Channel >= 0 ? (track.Channel & 0x0f) + 1 : (index % 16) + 1;
    // Channel 10, counted from 1, is the drum channel of General MIDI and overrules whatever the
    // track stores.
    if (track.Percussion == 1)
        plan.channel = 10;
    PlanSpans(plan);
    PlanEndings(plan);
    PlanExtras(plan);
}

// Cuts the track into measures in one pass. A barline closes a measure only if a timed event came
// before it; otherwise it belongs to the start of the measure that follows.
void Exporter::PlanSpans(TrackPlan& plan)
{
    auto const& track = *plan.track;
    std::int32_t length = track.DefaultMeasureLength;
    MeasureSpan current;
    current.length = length;
    bool timed = false;
    // Index of a repeat start waiting to become the left barline of the current measure, or -1.
    std::int32_t pending_left = -1;
    // Finishes the current measure and begins the next. The end is exclusive and the next measure
    // starts one past it, so the barline lies in neither range and is reached through
    // rightBarline. A barline of -1 means the track ended without one.
    auto close = [&](std::int32_t end, std::int32_t barline) {
        current.last = end;
        current.rightBarline = barline;
        current.leftBarline = pending_left;
        current.forwardRepeat = pending_left >= 0;
        if (barline >= 0 && IsRepeatEndKind(track.Event(barline)->Kind)) {
            current.backwardRepeat = true;
            current.repeatTimes = BarlinePayload { track.Event(barline)->payload() }.RepeatCount();
        }
        plan.measures.push_back(current);
        // Counts written measures: a rest over four measures adds 4 here but just one entry to the
        // list.
        plan.measureCount += std::max(current.multiRest, 1);
        current = MeasureSpan {};
        current.first = end + 1;
        current.length = length;
        timed = false;
        pending_left = -1;
    };
    for (std::int32_t i = 0; i < track.EventCount(); ++i) {
        auto const& event = *track.Event(i);
        // Overwritten up to and including the first timed event, so that event's time is the one
        // that stays. WriteMeasure takes it as zero and brings anything earlier up to it.
        if (!timed) {
            // The measure starts where its first event starts.
            current.startTime = event.StartTime;
        }
        // A time signature before the first timed event changes the current measure too; one after
        // it leaves the current length alone and takes effect from the next measure.
        length = MeasureLengthAfter(event, length);
        if (!timed)
            current.length = length;
        if (IsTimedEvent(event)) {
            timed = true;
            if (event.Kind == EventKind::MultiMeasureRest)
                current.multiRest = std::max(MultiRestCount(event), 1);
            continue;
        }
        if (!IsBarlineKind(event.Kind))
            continue;
        bool const opens_repeat = IsRepeatStartKind(event.Kind);
        if (!timed) {
            // A barline before any note of the measure: the opening barline of the score, or a
            // repeat sign that opens this measure.
            if (opens_repeat)
                pending_left = i;
            continue;
        }
        // Kept aside because close clears pending_left. A repeat start after notes does both jobs:
        // it ends this measure and opens the next.
        std::int32_t const opens = opens_repeat ? i : -1;
        close(i, i);
        pending_left = opens;
    }
    // What follows the last closing barline: timed events make a measure without a barline, while
    // leftovers such as text are attached to the last measure. A track without any timed event
    // still gets one measure, so that no part is empty.
    if (timed) {
        close(track.EventCount(), -1);
    } else if (!plan.measures.empty() && current.first < track.EventCount()) {
        plan.measures.back().trailingFirst = current.first;
        plan.measures.back().trailingLast = track.EventCount();
    } else if (plan.measures.empty()) {
        current.last = track.EventCount();
        plan.measures.push_back(current);
        plan.measureCount = 1;
    }
}

// Makes all parts agree on repeats and endings, which may be stored in some of the tracks only.
// Measures with the same first number are joined: a repeat in one applies to all, the highest
// repeat count wins, and the first ending found from the top is used.
void Exporter::ShareRepeats()
{
    // The measures of every part by their first measure number.
    std::map<std::int32_t, std::vector<MeasureSpan*>> by_number;
    for (auto& plan : m_plans) {
        std::int32_t number = 1;
        for (auto& span : plan.measures) {
            by_number[number].push_back(&span);
            number += std::max(span.multiRest, 1);
        }
    }
    for (auto& [number, spans] : by_number) {
        MeasureSpan shared;
        for (MeasureSpan const* span : spans) {
            shared.forwardRepeat = shared.forwardRepeat || span->forwardRepeat;
            shared.backwardRepeat = shared.backwardRepeat || span->backwardRepeat;
            shared.repeatTimes = std::max(shared.repeatTimes, span->repeatTimes);
            if (shared.endingStart.empty())
                shared.endingStart = span->endingStart;
            if (shared.endingStop.empty()) {
                shared.endingStop = span->endingStop;
                shared.endingDiscontinue = span->endingDiscontinue;
            }
        }
        // Endings fill empty places only, so a part keeps the numbers it stores itself. Repeats
        // are replaced in every part: if one has 3 passes and another 2, both end up with 3.
        for (MeasureSpan* span : spans) {
            span->forwardRepeat = shared.forwardRepeat;
            span->backwardRepeat = shared.backwardRepeat;
            span->repeatTimes = shared.repeatTimes;
            if (span->endingStart.empty())
                span->endingStart = shared.endingStart;
            if (span->endingStop.empty()) {
                span->endingStop = shared.endingStop;
                span->endingDiscontinue = shared.endingDiscontinue;
            }
        }
    }
}

// Picks out the events that WriteAttributes handles. WriteMeasure uses it to gather those that
// open a measure and to keep them out of the trailing directions.
bool Exporter::IsAttributeEvent(TNoteEvent const& event) const
{
    return IsClefKind(event.Kind) || event.Kind == EventKind::KeySignature || IsTimeSignatureKind(event.Kind);
}

// Writes layout hints, which the callers request for the first part alone. Measure 1 carries the
// numbering style and can have no break, as Run records none for it.
void Exporter::WritePrint(std::int32_t number)
{
    if (number == 1) {
        // Measure numbers show where the score stores them; a score without any shows none.
        bool numbered = false;
        for (std::int32_t t = 0; t < m_doc.TrackCount() && !numbered; ++t)
            numbered = m_doc.Track(t)->MeasureNumbers.Count() > 0;
        m_xml.Open("print");
        m_xml.Element("measure-numbering", numbered ? "measure" : "none");
        m_xml.Close();
        return;
    }
    auto const found = m_lineStarts.find(number);
    if (found == m_lineStarts.end())
        return;
    m_xml.Element("print", {}, { { found->second ? "new-page" : "new-system", "yes" } });
}

// Brings the cursor to a tick of the measure for the given voice, counted from 0. From 960, going
// to 1920 writes a forward of 960 and going to 0 a backup of 960; an equal position writes
// nothing. This holds only if m_cursor always equals the sum of the durations written so far.
void Exporter::MoveTo(std::int32_t position, int voice)
{
    if (position > m_cursor) {
        m_xml.Open("forward");
        m_xml.Element("duration", position - m_cursor);
        m_xml.Element("voice", voice + 1);
        m_xml.Close();
    } else if (position < m_cursor) {
        m_xml.Open("backup");
        m_xml.Element("duration", m_cursor - position);
        m_xml.Close();
    }
    m_cursor = position;
}

void Exporter::WritePart(TrackPlan const& plan, bool first_part)
{
    m_xml.Open("part", { { "id", plan.id } });
    // The state below runs on from measure to measure and must start fresh in each part, or an
    // open tuplet, beam or clef of one part would leak into the next.
    m_clefOffset = 0;
    m_tupletOpen.fill(false);
    m_beamOpen.fill(false);
    m_lyricContinues.fill(0);
    m_codaSeen = false;
    m_repeatShown = false;
    m_topPart = first_part;
    std::int32_t number = 1;
    for (auto const& span : plan.measures) {
        WriteMeasure(plan, span, number, first_part);
        number += std::max(span.multiRest, 1);
    }
    m_xml.Close();
}

// Marked as a measure rest, so it shows as a full-measure rest whatever its duration. The cursor
// moves along with it, as MoveTo relies on.
void Exporter::WriteMeasureRest(std::int32_t length)
{
    m_xml.Open("note");
    m_xml.Element("rest", {}, { { "measure", "yes" } });
    m_xml.Element("duration", length);
    m_xml.Element("voice", 1);
    m_xml.Close();
    m_cursor += length;
}

// Writes one attributes element. MusicXML fixes the order of its children as divisions, key, time,
// clef, staff details, transpose and measure style, so the events are scanned three times instead
// of being written in their stored order. A clef also changes m_clefOffset for the notes that
// follow.
void Exporter::WriteAttributes(TrackPlan const& plan, std::vector<std::int32_t> const& events, bool first,
    std::int32_t multi_rest, std::int32_t measure_repeat)
{
    // Avoids an empty attributes element. The first measure has one in any case, since the
    // divisions must be stated there.
    if (!first && events.empty() && multi_rest <= 1 && measure_repeat == 0)
        return;
    auto const& track = *plan.track;
    m_xml.Open("attributes");
    if (first)
        m_xml.Element("divisions", Divisions);
    for (std::int32_t index : events) {
        auto const& event = *track.Event(index);
        if (event.Kind != EventKind::KeySignature)
            continue;
        m_xml.Open("key");
        m_xml.Element("fifths", std::clamp(KeySignaturePayload { event.payload() }.Key(), -7, 7));
        m_xml.Close();
    }
    for (std::int32_t index : events) {
        auto const& event = *track.Event(index);
        if (!IsTimeSignatureKind(event.Kind))
            continue;
        TimeSignaturePayload const time { event.payload() };
        std::int32_t beats = time.Numerator();
        std::int32_t type = time.Denominator();
        std::vector<XmlAttribute> attributes;
        // Common and cut time use the stored numbers if both are positive and otherwise fall back
        // to 4/4 and 2/2. Other signatures have no fallback and are left out by the test below.
        if (event.Kind == EventKind::CommonTime) {
            attributes.push_back({ "symbol", "common" });
            if (beats <= 0 || type <= 0)
                beats = 4, type = 4;
        } else if (event.Kind == EventKind::CutTime) {
            attributes.push_back({ "symbol", "cut" });
            if (beats <= 0 || type <= 0)
                beats = 2, type = 2;
        }
        if (beats <= 0 || type <= 0)
            continue;
        m_xml.Open("time", attributes);
        m_xml.Element("beats", beats);
        m_xml.Element("beat-type", type);
        m_xml.Close();
    }
    for (std::int32_t index : events) {
        auto const& event = *track.Event(index);
        if (!IsClefKind(event.Kind))
            continue;
        m_clefOffset = -ClefStepOffset(event.Kind);
        // Treble is the starting point: the cases change only what differs, and a kind not listed
        // is written as a plain G clef.
        char const* sign = "G";
        int line = 2;
        int octave = 0;
        switch (event.Kind) {
        case EventKind::AltoClef:
            sign = "C", line = 3;
            break;
        case EventKind::TenorClef:
            sign = "C", line = 4;
            break;
        case EventKind::BassClef:
            sign = "F", line = 4;
            break;
        case EventKind::PercussionClef:
        case EventKind::PercussionBarsClef:
            sign = "percussion", line = 0;
            break;
        case EventKind::TrebleOctaveDownClef:
            octave = -1;
            break;
        case EventKind::BassOctaveDownClef:
            sign = "F", line = 4, octave = -1;
            break;
        case EventKind::BaritoneFClef:
            sign = "F", line = 3;
            break;
        case EventKind::FrenchViolinClef:
            line = 1;
            break;
        case EventKind::BaritoneCClef:
            sign = "C", line = 5;
            break;
        case EventKind::MezzoSopranoClef:
            sign = "C", line = 2;
            break;
        case EventKind::SopranoClef:
            sign = "C", line = 1;
            break;
        case EventKind::TrebleOctaveUpClef:
            octave = 1;
            break;
        case EventKind::BassOctaveUpClef:
            sign = "F", line = 4, octave = 1;
            break;
        case EventKind::TabClef:
            sign = "TAB", line = 5;
            break;
        default:
            break;
        }
        m_xml.Open("clef");
        m_xml.Element("sign", sign);
        if (line > 0)
            m_xml.Element("line", line);
        if (octave != 0)
            m_xml.Element("clef-octave-change", octave);
        m_xml.Close();
    }
    // Five lines are what readers assume, so only other staves are described. Of those, one line
    // is written as 1 and any other count as 0.
    if (first && track.StaffLines != 5) {
        m_xml.Open("staff-details");
        m_xml.Element("staff-lines", track.StaffLines == 1 ? 1 : 0);
        m_xml.Close();
    }
    if (first && track.PlayTranspose != 0) {
        // The track sounds PlayTranspose semitones away from where it is written.
        m_xml.Open("transpose");
        std::int32_t const chromatic = track.PlayTranspose;
        // Scales semitones to scale steps by 7 to 12 and rounds: 2 gives 1, -3 gives -2 and 12
        // gives 7.
        std::int32_t const diatonic = static_cast<std::int32_t>(std::lround(chromatic * 7.0 / 12.0));
        m_xml.Element("diatonic", diatonic);
        m_xml.Element("chromatic", chromatic);
        m_xml.Close();
    }
    if (multi_rest > 1) {
        m_xml.Open("measure-style");
        m_xml.Element("multiple-rest", multi_rest);
        m_xml.Close();
    }
    // 1 starts a measure repeat, -1 stops it and 0 writes nothing.
    if (measure_repeat != 0) {
        m_xml.Open("measure-style");
        if (measure_repeat > 0)
            m_xml.Element("measure-repeat", "1", { { "type", "start" } });
        else
            m_xml.Element("measure-repeat", {}, { { "type", "stop" } });
        m_xml.Close();
    }
    m_xml.Close();
}

// Writes the second and later measures of a multi-measure rest. Each is a real measure with its
// own number and possible line break, but only the last one carries the closing barline.
void Exporter::WriteRestMeasure(TrackPlan const& plan, std::int32_t number, std::int32_t length, bool first_part,
    bool last_of_multirest, MeasureSpan const* span)
{
    m_xml.Open("measure", { { "number", std::to_string(number) } });
    if (first_part)
        WritePrint(number);
    m_cursor = 0;
    WriteMeasureRest(length);
    if (last_of_multirest && span)
        WriteBarline(plan, *span, false);
    m_xml.Close();
}

// Writes one planned measure: left barline, opening attributes, a pass for each used voice,
// trailing directions and right barline. Attributes, directions, chord symbols and dynamics go out
// with the first voice only, so that they are not repeated by the others.
void Exporter::WriteMeasure(TrackPlan const& plan, MeasureSpan const& span, std::int32_t number, bool first_part)
{
    auto const& track = *plan.track;
    m_measureNumber = number;
    m_xml.Open("measure", { { "number", std::to_string(number) } });
    if (first_part)
        WritePrint(number);
    m_cursor = 0;
    WriteBarline(plan, span, true);

    // The clefs, keys and times before the first note open the measure; later ones stand where
    // they are written.
    std::vector<std::int32_t> opening;
    // Starts at the end of the range so that, in a measure without timed events, all clefs, keys
    // and times count as opening ones.
    std::int32_t first_timed = span.last;
    std::int32_t measure_repeat = 0;
    for (std::int32_t i = span.first; i < span.last; ++i) {
        auto const& event = *track.Event(i);
        if (IsTimedEvent(event)) {
            first_timed = std::min(first_timed, i);
            // Only this sign turns on the measure-repeat style; with any other, the event is
            // written just as a rest.
            if (event.Kind == EventKind::MeasureRepeat && MeasureRepeatPayload { event.payload() }.Sign() == 3)
                measure_repeat = 1;
            continue;
        }
        if (i < first_timed && IsAttributeEvent(event))
            opening.push_back(i);
    }
    // A measure repeat sign shows in its own measure; the measure after it ends the repeat.
    std::int32_t const repeat_style = measure_repeat > 0 ? 1 : (m_repeatShown ? -1 : 0);
    // Updated after the line above has read it. Of two such measures in a row, each gets a start,
    // and the measure after them gets the stop.
    m_repeatShown = measure_repeat > 0;
    WriteAttributes(plan, opening, number == 1, span.multiRest, repeat_style);
    // The voices run through the same clef changes one after the other, so each pass has to begin
    // again with this value.
    std::int32_t const clef_at_start = m_clefOffset;

    // Ticks from the start of the measure: with a start at 3840, an event at 4800 stands at 960.
    // Times outside the measure are brought to its nearer edge, where all measures of a
    // multi-measure rest count as one stretch.
    auto position = [&](std::int32_t index) {
        std::int32_t const at = track.Event(index)->StartTime - span.startTime;
        return std::clamp(at, 0, std::max(span.length, 0) * std::max(span.multiRest, 1));
    };
    // A grace note stands just before the chord it leads to.
    auto grace_position = [&](std::int32_t index) {
        for (std::int32_t j = index + 1; j < span.last; ++j) {
            auto const& next = *track.Event(j);
            if (next.Kind == EventKind::Chord)
                return position(j);
        }
        return position(index);
    };

    // Each chord of the measure is decoded once for the four voice passes.
    std::size_t const event_count = static_cast<std::size_t>(std::max(span.last - span.first, 0));
    // The buffer only grows and is reused, so slots can hold chords of earlier measures. Only
    // slots of chord events, which are decoded anew just below, may be read.
    if (m_works.size() < event_count)
        m_works.resize(event_count);
    // The first voice is always on: even without notes, its pass writes the directions and
    // attributes.
    std::array<bool, VoiceCount> used { true, false, false, false };
    for (std::int32_t i = span.first; i < span.last; ++i) {
        auto const& event = *track.Event(i);
        if (!IsChordKind(event.Kind))
            continue;
        auto& work = m_works[static_cast<std::size_t>(i - span.first)];
        work.Decode(event.payload());
        for (int v = 1; v < VoiceCount; ++v)
            used[static_cast<std::size_t>(v)] = used[static_cast<std::size_t>(v)] || work.Voice(v).Present;
    }
    for (int v = 0; v < VoiceCount; ++v) {
        // The other voice slots are written only where the measure uses them.
        if (!used[static_cast<std::size_t>(v)])
            continue;
        m_clefOffset = clef_at_start;
        // Goes back to the start of the measure from wherever the previous voice ended.
        MoveTo(0, v);
        for (std::int32_t i = span.first; i < span.last; ++i) {
            auto const& event = *track.Event(i);
            if (v == 0)
                WriteStops(plan, i);
            // Done in every voice, unlike the writing of the clef, because each voice's notes are
            // read under the clef in force at their place.
            if (IsClefKind(event.Kind))
                m_clefOffset = -ClefStepOffset(event.Kind);
            // Attributes that already opened the measure are not written a second time.
            if (v == 0 && IsAttributeEvent(event) && std::find(opening.begin(), opening.end(), i) == opening.end()) {
                MoveTo(position(i), v);
                std::int32_t const keep = m_clefOffset;
                WriteAttributes(plan, { i }, false, 0, 0);
                m_clefOffset = keep;
                continue;
            }
            // Belongs to the first voice; the others skip it, or the rest would be written once
            // per voice.
            if (event.Kind == EventKind::MultiMeasureRest || event.Kind == EventKind::MeasureRepeat) {
                if (v != 0)
                    continue;
                MoveTo(position(i), v);
                // A multi-measure rest fills this measure and the ones written after it.
                std::int32_t const length
                    = event.Kind == EventKind::MultiMeasureRest ? span.length : EventDuration(track, i, span.length);
                // At least one tick, so that the rest never has a zero or negative duration.
                WriteMeasureRest(std::max(length, 1));
                continue;
            }
            // Barlines are left out here because WriteBarline writes them at the edges of the
            // measure.
            if (!IsChordKind(event.Kind)) {
                if (v == 0 && !IsBarlineKind(event.Kind)) {
                    MoveTo(position(i), v);
                    WriteDirectionEvent(plan, i);
                }
                continue;
            }
            auto const& work = m_works[static_cast<std::size_t>(i - span.first)];
            bool const grace = IsGraceKind(event.Kind);
            std::int32_t at = grace ? grace_position(i) : position(i);
            // The planned start is an absolute time, so the measure's start is taken off. It
            // replaces the computed position and is not limited to the measure.
            if (auto found = plan.extras.find(i); found != plan.extras.end() && found->second.startOverride)
                at = *found->second.startOverride - span.startTime;
            // Stands before the check for the voice's presence, so that chord symbols and dynamics
            // are written even where the first voice has no note in this chord. Grace notes are
            // passed over.
            if (v == 0 && !grace) {
                if (auto symbols = plan.chordSymbols.find(event.EventId); symbols != plan.chordSymbols.end()) {
                    MoveTo(at, v);
                    for (auto const& text : symbols->second)
                        WriteHarmony(text);
                }
                if (auto marks = plan.dynamicMarks.find(event.EventId); marks != plan.dynamicMarks.end()) {
                    MoveTo(at, v);
                    for (auto const& [text, velocity] : marks->second)
                        WriteDynamicMark(text, velocity);
                }
            }
            TVoice const& voice = work.Voice(v);
            if (!voice.Present)
                continue;
            MoveTo(at, v);
            std::int32_t const duration = grace ? 0 : VoiceDuration(plan, i, voice, span.length);
            WriteVoice(plan, i, work, v, span.length, duration);
        }
    }
    // Events after the last closing barline have no measure of their own, so they are written at
    // the end of this one, before its right barline. Clefs, keys and times among them are left
    // out, as no music follows.
    if (span.trailingFirst >= 0) {
        MoveTo(span.length, 0);
        for (std::int32_t i = span.trailingFirst; i < span.trailingLast; ++i) {
            auto const& event = *track.Event(i);
            if (!IsChordKind(event.Kind) && !IsBarlineKind(event.Kind) && !IsAttributeEvent(event))
                WriteDirectionEvent(plan, i);
        }
    }
    // The right barline of a multi-measure rest belongs to its last written measure, not to this
    // one.
    bool const multi = span.multiRest > 1;
    if (!multi)
        WriteBarline(plan, span, false);
    m_xml.Close();
    // A rest of 4 measures starting at number 9 adds measures 10, 11 and 12, with the barline in
    // 12. A count of 1 or less adds none.
    for (std::int32_t extra = 1; extra < span.multiRest; ++extra)
        WriteRestMeasure(plan, number + extra, span.length, first_part, extra == span.multiRest - 1, &span);
}

// Uses a new Exporter for each document, because cursor, printed marks and plans build up during a
// run.
std::string ExportMusicXml(TNoteData const& document, platform::TextCodec const& codec)
{
    return Exporter(document, codec).Run();
}

// Builds the small index that a compressed MusicXML archive needs for readers to find the score.
// The argument is the path of the score within the archive.
std::string MxlContainerXml(std::string const& root_file)
{
    XmlWriter xml;
    xml.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.Open("container");
    xml.Open("rootfiles");
    xml.Element(
        "rootfile", {}, { { "full-path", root_file }, { "media-type", "application/vnd.recordare.musicxml+xml" } });
    xml.Close();
    xml.Close();
    return xml.Take();
}

} // namespace nv::musicxml

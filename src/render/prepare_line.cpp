// The line document: the measures of one line copied out of the score with the clef, key and
// time signature that open the line, then aligned into kans and fitted to the line's width.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "document/track_queries.h"
#include "layout/analysis.h"
#include "layout/event_width.h"
#include "render/note_cvs.h"

#include <unordered_map>

namespace nv {

namespace {

// Barlines that open a line where they stand: a thick-thin or repeat-start barline.
bool IsOpeningBar(EventKind kind)
{
    return kind == EventKind::HeavyLightBarline || IsRepeatStartKind(kind);
}

struct EventRange {
    std::int32_t start { -1 };
    std::int32_t end { -1 };
};

// The events of measures f .. f + n - 1 of track: from the barline that opens measure f to the
// one that closes the last measure.
EventRange LineRange(TNoteTrack const& track, std::int32_t f, std::int32_t n)
{
    auto const& events = track.events();
    std::int32_t const count = track.EventCount();
    std::int64_t measures = 0;
    EventRange range;
    std::int32_t i = 0;
    for (; i < count; ++i) {
        auto const& e = events[static_cast<std::size_t>(i)];
        if (IsBarlineKind(e.Kind)) {
            ++measures;
            if (measures >= f) {
                range.start = i;
                break;
            }
        } else if (e.Kind == EventKind::MultiMeasureRest) {
            measures += MultiRestCount(e) - 1;
            if (measures >= f) {
                std::int32_t j = i + 1;
                while (j < count && !IsBarlineKind(events[static_cast<std::size_t>(j)].Kind))
                    ++j;
                range.start = std::min(j, count - 1);
                i = range.start;
                break;
            }
        }
    }
    if (range.start < 0)
        return range;
    std::int64_t const last = static_cast<std::int64_t>(f) + n;
    range.end = count - 1;
    if (measures >= last) {
        range.end = range.start;
        return range;
    }
    for (std::int32_t j = range.start + 1; j < count; ++j) {
        auto const& e = events[static_cast<std::size_t>(j)];
        if (IsBarlineKind(e.Kind)) {
            ++measures;
        } else if (e.Kind == EventKind::MultiMeasureRest) {
            measures += MultiRestCount(e);
            std::int32_t k = j + 1;
            while (k < count && !IsBarlineKind(events[static_cast<std::size_t>(k)].Kind))
                ++k;
            j = std::min(k, count - 1);
        } else {
            continue;
        }
        if (measures >= last) {
            range.end = j;
            break;
        }
    }
    return range;
}

// The first event that the line shows as content rather than as its opening.
std::int32_t FirstContent(TNoteTrack const& track, EventRange range)
{
    for (std::int32_t i = range.start; i <= range.end; ++i) {
        EventKind const kind = track.Event(i)->Kind;
        if (IsChordKind(kind) || IsOpeningBar(kind))
            return i;
        if (i > range.start && IsBarlineKind(kind))
            return i;
    }
    return range.end + 1;
}

void CopyAttributes(TNoteTrack const& source, TNoteTrack& line, bool shown, bool first_line)
{
    line.Visible = source.Visible;
    line.Shown = shown ? 1 : 0;
    line.PlayEnabled = source.PlayEnabled;
    line.SpaceAbove = source.SpaceAbove;
    line.SpaceBelow = source.SpaceBelow;
    line.StaffLines = source.StaffLines;
    line.GroupKind = source.GroupKind;
    line.GroupNumber = source.GroupNumber;
    line.SeparateBarlines = source.SeparateBarlines;
    line.SharedName = source.SharedName;
    line.Channel = source.Channel;
    line.Program = source.Program;
    line.byte3020 = source.byte3020;
    line.int3021 = source.int3021;
    line.int3022 = source.int3022;
    line.Percussion = source.Percussion;
    line.TrackName = first_line ? source.TrackName : std::string();
}

// The spacers and default signatures of a line opening were numbered in the empty line track, so
// their identifiers can equal those of the line's own events; lyrics, chord symbols and the other
// objects found by identifier would then go to the opening instead. They get identifiers above
// every one of the line.
void GiveOpeningOwnIds(TNoteTrack& line, std::int32_t opening)
{
    std::unordered_set<std::int32_t> later;
    std::int32_t largest = 0;
    for (std::int32_t i = 0; i < line.EventCount(); ++i) {
        largest = std::max(largest, line.Event(i)->EventId);
        if (i >= opening)
            later.insert(line.Event(i)->EventId);
    }
    for (std::int32_t i = 0; i < opening; ++i) {
        TNoteEvent& e = *line.Event(i);
        if (later.contains(e.EventId)) {
            largest = static_cast<std::int32_t>(static_cast<std::uint32_t>(largest) + 1u);
            e.EventId = largest;
        }
    }
}

void CopyAnnotations(TNoteTrack const& source, TNoteTrack& line)
{
    line.Chords = source.Chords;
    line.Slurs = source.Slurs;
    line.NoteMarks = source.NoteMarks;
    line.Turns = source.Turns;
    line.Mordents = source.Mordents;
    line.Trills = source.Trills;
    line.Tremolos = source.Tremolos;
    line.ClassicNums = source.ClassicNums;
    line.Breaths = source.Breaths;
    line.Fermatas = source.Fermatas;
    line.Dynamics = source.Dynamics;
    line.MeasureNumbers = source.MeasureNumbers;
}

} // namespace

void TNoteCvs::PrepareLine(std::int32_t line_index, TNoteData& doc)
{
    TPG_lineOBJ const& line = Document->Pages.lines.Item(line_index);
    TFontDesc const unscaled = MusicFont;
    for (std::int32_t t = 0; t < Document->TrackCount(); ++t) {
        TNoteTrack const& source = *Document->Track(t);
        TNoteTrack& lt = *doc.Track(t);
        lt.ClearTrack();
        bool hidden = false;
        for (auto const& name : line.hiddenTracks) {
            std::int32_t value = 0;
            if (TryParseInt(name, value) && value == t)
                hidden = true;
        }
        CopyAttributes(source, lt, !hidden, line_index == 0);
        EventRange const range = LineRange(source, line.firstMeasure, line.measureCount);
        if (range.start < 0)
            continue;
        std::int32_t const content = FirstContent(source, range);

        // The measure length in force at the line's first chord sets the line track's default.
        std::int32_t first_chord = range.start;
        while (first_chord < source.EventCount() && source.Event(first_chord)->Kind != EventKind::Chord)
            ++first_chord;
        lt.DefaultMeasureLength = MeasureLengthAt(source, std::min(first_chord, source.EventCount() - 1));

        // The clef, key and time signature in force where the line's content starts.
        TNoteEvent const* clef = nullptr;
        TNoteEvent const* key = nullptr;
        TNoteEvent const* time = nullptr;
        for (std::int32_t i = 0; i < content && i < source.EventCount(); ++i) {
            TNoteEvent const* e = source.Event(i);
            if (IsClefKind(e->Kind))
                clef = e;
            else if (e->Kind == EventKind::KeySignature)
                key = e;
            else if (IsTimeSignatureKind(e->Kind))
                time = e;
        }

        // The line opening, built from the front: spacer, clef, key, time, spacer.
        if (canvas)
            canvas->SetFont(unscaled);
        auto measured = [&](std::int32_t index) { return canvas ? EventWidth(doc, *canvas, t, index) : 0; };
        auto insert_copy = [&](TNoteEvent const* copy, auto make_default) {
            if (copy) {
                TNoteEvent e = *copy;
                e.Width = static_cast<std::int16_t>(PtToPx(copy->Width));
                e.Kan = -1;
                lt.InsertEvent(0, std::move(e));
            } else {
                std::int32_t const index = make_default();
                lt.Event(index)->Width = static_cast<std::int16_t>(PtToPx(measured(index)));
            }
        };
        {
            std::int32_t const index = InsertSevenByteEvent(lt, 0, EventKind::Spacer);
            lt.Event(index)->Width = static_cast<std::int16_t>(measured(index));
        }
        if (line.showTime)
            insert_copy(time, [&] { return InsertTimeSignature(lt, 0, EventKind::CommonTime, 4, 4); });
        if (line.showKey)
            insert_copy(key, [&] { return InsertKeySignature(lt, 0, 0); });
        if (line.showClef)
            insert_copy(clef, [&] { return InsertPlainEvent(lt, 0, EventKind::TrebleClef); });
        {
            std::int32_t const index = InsertSevenByteEvent(lt, 0, EventKind::Spacer);
            lt.Event(index)->Width = static_cast<std::int16_t>(measured(index));
        }

        // The line's own events.
        std::int32_t const opening = lt.EventCount();
        lt.ReserveEvents(static_cast<std::size_t>(lt.EventCount() + range.end - range.start + 1));
        for (std::int32_t i = range.start; i <= range.end; ++i) {
            TNoteEvent const& e = *source.Event(i);
            if (i < content) {
                EventKind const k = e.Kind;
                if (IsClefKind(k) || k == EventKind::KeySignature || IsTimeSignatureKind(k)
                    || (IsBarlineKind(k) && !IsOpeningBar(k)))
                    continue;
            }
            lt.InsertEvent(lt.EventCount(), e);
            // A repeat start is shown at the start of the next line, not at the end of this one.
            if (i == range.end && i != range.start && IsRepeatStartKind(e.Kind))
                lt.Event(lt.EventCount() - 1)->Kind = EventKind::SingleBarline;
        }

        GiveOpeningOwnIds(lt, opening);
        CopyAnnotations(source, lt);
        // The first event of the line with each identifier, so that each lyric of the score is
        // matched at once instead of by a walk through the line.
        std::unordered_map<std::int32_t, std::int32_t> events_of_line;
        for (std::int32_t i = 0; i < lt.EventCount(); ++i)
            events_of_line.emplace(lt.Event(i)->EventId, i);
        for (int v = 0; v < LyricVerseCount; ++v) {
            TLyricList const& from = source.Lyrics[static_cast<std::size_t>(v)];
            TLyricList& to = lt.Lyrics[static_cast<std::size_t>(v)];
            to.Font = from.Font;
            to.LineOffset = from.LineOffset;
            to.TrailingText = from.TrailingText;
            for (auto const& lyric : from) {
                auto const at = events_of_line.find(lyric.EventId);
                if (at != events_of_line.end() && lt.Event(at->second)->Kind == EventKind::Chord)
                    to.AddCopy(lyric);
            }
        }
        std::int32_t const end_id = source.Event(range.end)->EventId;
        for (auto& number : lt.MeasureNumbers) {
            if (number.EventId == end_id)
                number.int12 = 1;
        }
    }

    AlignKans(doc);
    UseMusicFont();
    MeasureKans(doc);
    FitKans(doc, LineBox.right - LineBox.left);
    ComputeStartTimes(doc);
    ComputeSoundingKeys(doc);
    DistributeLyrics(doc);
}

void TNoteCvs::MeasureKans(TNoteData& doc)
{
    std::int32_t const count = std::max(0, doc.KanCount);
    doc.Kans.assign(static_cast<std::size_t>(count), TKanObject {});
    std::vector<std::int32_t> cursors(static_cast<std::size_t>(doc.TrackCount()), 0);
    for (std::int32_t k = 0; k < count; ++k) {
        TKanObject& kan = doc.Kans[static_cast<std::size_t>(k)];
        std::int32_t width = 1000000;
        for (std::int32_t t = 0; t < doc.TrackCount(); ++t) {
            TNoteTrack const& track = *doc.Track(t);
            std::int32_t& cursor = cursors[static_cast<std::size_t>(t)];
            if (cursor >= track.EventCount())
                continue;
            TNoteEvent const& e = *track.Event(cursor);
            if (e.Kan != k)
                continue;
            width = std::min<std::int32_t>(width, e.Width);
            if (IsChordKind(e.Kind) && HasStepsApart(track, cursor, AnyVoice))
                kan.HasSeconds = 1;
            ++cursor;
        }
        kan.Width = width;
    }
}

void TNoteCvs::FitKans(TNoteData& doc, std::int32_t width)
{
    std::int32_t const count = static_cast<std::int32_t>(doc.Kans.size());
    if (count == 0)
        return;
    std::vector<bool> fixed(static_cast<std::size_t>(count), false);
    TFontDesc const scaled_font = canvas ? canvas->Font() : MusicFont;
    for (std::int32_t t = 0; t < doc.TrackCount(); ++t) {
        TNoteTrack const& track = *doc.Track(t);
        bool after_chord = false;
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            TNoteEvent const& e = *track.Event(i);
            if (IsChordKind(e.Kind))
                after_chord = true;
            if (!(IsClefKind(e.Kind) || e.Kind == EventKind::KeySignature || IsTimeSignatureKind(e.Kind)) || e.Kan < 0
                || e.Kan >= count - 1)
                continue;
            fixed[static_cast<std::size_t>(e.Kan)] = true;
            if (after_chord && canvas) {
                // A change within the line gets the room of its glyphs, not its stored width.
                canvas->SetFont(MusicFont);
                doc.Kans[static_cast<std::size_t>(e.Kan)].Width
                    = PtToPx(Wrap(std::int64_t { EventWidth(doc, *canvas, t, i) } + 4));
                canvas->SetFont(scaled_font);
            }
        }
    }
    std::int64_t fixed_sum = 0;
    std::int64_t stretch_sum = 0;
    for (std::int32_t k = 0; k < count - 1; ++k) {
        std::int64_t const w = doc.Kans[static_cast<std::size_t>(k)].Width;
        (fixed[static_cast<std::size_t>(k)] ? fixed_sum : stretch_sum) += w;
    }
    // With nothing to stretch the kans keep their widths; the remainder below still closes the line.
    StretchPercent = stretch_sum == 0 ? 100 : static_cast<std::int32_t>((width - fixed_sum) * 100 / stretch_sum);
    std::int64_t total = 0;
    for (std::int32_t k = 0; k < count - 1; ++k) {
        auto& kan = doc.Kans[static_cast<std::size_t>(k)];
        if (!fixed[static_cast<std::size_t>(k)])
            kan.Width = static_cast<std::int32_t>(static_cast<std::int64_t>(kan.Width) * StretchPercent / 100);
        total += kan.Width;
    }
    if (count >= 2)
        doc.Kans[static_cast<std::size_t>(count - 2)].Width += static_cast<std::int32_t>(width - total);
}

} // namespace nv

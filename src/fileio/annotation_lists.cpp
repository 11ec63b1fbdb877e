#include "document/errors.h"
#include "fileio/section_io.h"

namespace nv {

namespace {

// The least number of bytes one object of each list takes in the file, used to refuse counts
// that cannot fit before anything is allocated.
constexpr std::size_t Int = 4;
constexpr std::size_t Str = 4;

template<typename List, typename ReadOne>
void read_objects(BinaryReader& reader, std::int32_t count, std::size_t min_size, List& list, ReadOne read_one)
{
    reader.check_count(count, min_size);
    list.Reserve(static_cast<std::size_t>(list.Count()) + static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i)
        read_one(list.Item(list.AddNew()));
}

Extended read_slur_value(BinaryReader& reader, bool integers)
{
    if (integers)
        return Extended::from_double(reader.read_i32());
    return reader.read_extended();
}

void write_slur_value(BinaryWriter& writer, Extended const& value, bool integers)
{
    if (integers)
        writer.write_i32(round_half_even(value.to_double()));
    else
        writer.write_extended(value);
}

} // namespace

bool ReadAnnotationList(std::uint16_t tag, FormatVersion const& version, BinaryReader& reader, TNoteTrack& track)
{
    switch (tag) {
    case 3101: {
        std::int32_t const count = reader.read_i32();
        track.Chords.YOffset = reader.read_i32();
        read_objects(reader, count, 3 * Int + Str, track.Chords, [&](TCodeObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.Text = reader.read_string();
        });
        return true;
    }
    case 3102: {
        bool const integers = version.IsAtMost("1.09");
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 2 * Int + 8 * (integers ? 4 : 10), track.Slurs, [&](TSlurObject& o) {
            o.StartEventId = reader.read_i32();
            for (Extended* value : { &o.StartDX, &o.StartDY, &o.Ctrl1XPercent, &o.Ctrl1DY, &o.Ctrl2XPercent, &o.Ctrl2DY,
                     &o.EndDX, &o.EndDY })
                *value = read_slur_value(reader, integers);
            o.EndEventId = reader.read_i32();
        });
        return true;
    }
    case 3103: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 3 * Int + 1 + Int + Str, track.NoteMarks, [&](TNoteMarkObject& o) {
            o.VoiceId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.MarkKind = reader.read_u8();
            o.LengthPercent = reader.read_i32();
            o.Text = reader.read_string();
        });
        return true;
    }
    case 3104: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 3 * Int + 6, track.Turns, [&](TTurnObject& o) {
            o.VoiceId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.byte16 = reader.read_u8();
            o.TurnKind = reader.read_u8();
            o.byte18 = reader.read_u8();
            o.TurnStyle = reader.read_u8();
            o.UpperInterval = reader.read_u8();
            o.LowerInterval = reader.read_u8();
        });
        return true;
    }
    case 3105: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 3 * Int + 4, track.Mordents, [&](TMordentObject& o) {
            o.VoiceId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.byte16 = reader.read_u8();
            o.byte17 = reader.read_u8();
            o.byte18 = reader.read_u8();
            o.Interval = reader.read_u8();
        });
        return true;
    }
    case 3106: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 5 * Int + 5, track.Trills, [&](TtrillObject& o) {
            o.StartEventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.SpanEvents = reader.read_i32();
            o.int20 = reader.read_i32();
            o.byte24 = reader.read_u8();
            o.byte25 = reader.read_u8();
            o.Interval = reader.read_u8();
            o.byte28 = reader.read_u8();
            o.byte29 = reader.read_u8();
        });
        return true;
    }
    case 3114: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 4 * Int + 1 + Int + 2 * Str, track.Tremolos, [&](TtremObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.int16 = reader.read_i32();
            o.byte20 = reader.read_u8();
            o.int24 = reader.read_i32();
            o.FontText = reader.read_string();
            o.Text = reader.read_string();
            TextToFont(o.FontText, o.Font);
        });
        return true;
    }
    case 3115: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 4 * Int + 2 * Str, track.ClassicNums, [&](TClassicNumObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.int16 = reader.read_i32();
            o.FontText = reader.read_string();
            o.Text = reader.read_string();
            TextToFont(o.FontText, o.Font);
        });
        return true;
    }
    case 3107: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 3 * Int + 1 + Str, track.Breaths, [&](TBreathObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.byte24 = reader.read_u8();
            o.Text = reader.read_string();
        });
        return true;
    }
    case 3108: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 4 * Int + Str, track.Fermatas, [&](TFermataObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.int24 = reader.read_i32();
            o.Text = reader.read_string();
        });
        return true;
    }
    case 3109: {
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 4 * Int + Str, track.Dynamics, [&](TDynamicObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.Velocity = reader.read_i32();
            o.Text = reader.read_string();
        });
        return true;
    }
    case 3110: {
        std::int32_t const verse_number = reader.read_i32();
        if (verse_number < 0 || verse_number >= LyricVerseCount) {
            throw ENoteData("가사[" + std::to_string(verse_number) + "] 읽기오류 - 03  올바르지 않는 코드입니다");
        }
        auto& verse = track.Lyrics[static_cast<std::size_t>(verse_number)];
        verse.LineOffset = reader.read_i32();
        std::int32_t const count = reader.read_i32();
        read_objects(reader, count, 3 * Int + Str, verse, [&](TLyricObject& o) {
            o.EventId = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.Text = reader.read_string();
        });
        if (version.IsAtLeast("1.09"))
            verse.TrailingText = reader.read_string();
        return true;
    }
    case 3112: {
        auto& list = track.MeasureNumbers;
        std::int32_t const count = reader.read_i32();
        list.int24 = reader.read_i32();
        list.int20 = reader.read_i32();
        list.int28 = reader.read_i32();
        list.StartNumber = reader.read_i32();
        list.int36 = reader.read_i32();
        list.int40 = reader.read_i32();
        TextToFont(reader.read_string(), list.Font);
        bool const has_auto_number = version.IsAtLeast("1.05");
        read_objects(reader, count, 5 * Int + (has_auto_number ? 1 : 0), list, [&](TMeasureNumberObject& o) {
            o.EventId = reader.read_i32();
            o.int8 = reader.read_i32();
            o.X = reader.read_i32();
            o.Y = reader.read_i32();
            o.Number = reader.read_i32();
            if (has_auto_number)
                o.AutoNumber = reader.read_u8();
        });
        if (!has_auto_number)
            list.RenumberMeasures();
        return true;
    }
    default:
        return false;
    }
}

void WriteAnnotationLists(TNoteTrack const& track, BinaryWriter& writer, SectionWriteContext const& context)
{
    FormatVersion const version { context.version };

    writer.write_tag(3101);
    writer.write_i32(track.Chords.Count());
    writer.write_i32(track.Chords.YOffset);
    for (auto const& o : track.Chords) {
        writer.write_i32(o.EventId);
        writer.write_i32(o.X);
        writer.write_i32(o.Y);
        writer.write_string(o.Text);
    }

    bool const slur_integers = version.IsAtMost("1.09");
    writer.write_tag(3102);
    writer.write_i32(track.Slurs.Count());
    for (auto const& o : track.Slurs) {
        writer.write_i32(o.StartEventId);
        for (Extended const* value :
            { &o.StartDX, &o.StartDY, &o.Ctrl1XPercent, &o.Ctrl1DY, &o.Ctrl2XPercent, &o.Ctrl2DY, &o.EndDX, &o.EndDY })
            write_slur_value(writer, *value, slur_integers);
        writer.write_i32(o.EndEventId);
    }

    writer.write_tag(3103);
    writer.write_i32(track.NoteMarks.Count());
    for (auto const& o : track.NoteMarks) {
        writer.write_i32(o.VoiceId);
        writer.write_i32(o.X);
        writer.write_i32(o.Y);
        writer.write_u8(o.MarkKind);
        writer.write_i32(o.LengthPercent);
        writer.write_string(o.Text);
    }

    writer.write_tag(3104);
    writer.write_i32(track.Turns.Count());
    for (auto const& o : track.Turns) {
        writer.write_i32(o.VoiceId);
        writer.write_i32(o.X);
        writer.write_i32(o.Y);
        for (std::uint8_t b : { o.byte16, o.TurnKind, o.byte18, o.TurnStyle, o.UpperInterval, o.LowerInterval })
            writer.write_u8(b);
    }

    writer.write_tag(3105);
    writer.write_i32(track.Mordents.Count());
    for (auto const& o : track.Mordents) {
        writer.write_i32(o.VoiceId);
        writer.write_i32(o.X);
        writer.write_i32(o.Y);
        for (std::uint8_t b : { o.byte16, o.byte17, o.byte18, o.Interval })
            writer.write_u8(b);
    }

    writer.write_tag(3106);
    writer.write_i32(track.Trills.Count());
    for (auto const& o : track.Trills) {
        for (std::int32_t v : { o.StartEventId, o.X, o.Y, o.SpanEvents, o.int20 })
            writer.write_i32(v);
        for (std::uint8_t b : { o.byte24, o.byte25, o.Interval, o.byte28, o.byte29 })
            writer.write_u8(b);
    }

    writer.write_tag(3114);
    writer.write_i32(track.Tremolos.Count());
    for (auto const& o : track.Tremolos) {
        for (std::int32_t v : { o.EventId, o.X, o.Y, o.int16 })
            writer.write_i32(v);
        writer.write_u8(o.byte20);
        writer.write_i32(o.int24);
        writer.write_string(o.FontText);
        writer.write_string(o.Text);
    }

    writer.write_tag(3115);
    writer.write_i32(track.ClassicNums.Count());
    for (auto const& o : track.ClassicNums) {
        for (std::int32_t v : { o.EventId, o.X, o.Y, o.int16 })
            writer.write_i32(v);
        writer.write_string(o.FontText);
        writer.write_string(o.Text);
    }

    writer.write_tag(3107);
    writer.write_i32(track.Breaths.Count());
    for (auto const& o : track.Breaths) {
        writer.write_i32(o.EventId);
        writer.write_i32(o.X);
        writer.write_i32(o.Y);
        writer.write_u8(o.byte24);
        writer.write_string(o.Text);
    }

    writer.write_tag(3108);
    writer.write_i32(track.Fermatas.Count());
    for (auto const& o : track.Fermatas) {
        for (std::int32_t v : { o.EventId, o.X, o.Y, o.int24 })
            writer.write_i32(v);
        writer.write_string(o.Text);
    }

    writer.write_tag(3109);
    writer.write_i32(track.Dynamics.Count());
    for (auto const& o : track.Dynamics) {
        for (std::int32_t v : { o.EventId, o.X, o.Y, o.Velocity })
            writer.write_i32(v);
        writer.write_string(o.Text);
    }

    bool const trailing_text = version.IsAtLeast("1.09");
    for (std::int32_t v = 0; v < LyricVerseCount; ++v) {
        auto const& verse = track.Lyrics[static_cast<std::size_t>(v)];
        writer.write_tag(3110);
        writer.write_i32(v);
        writer.write_i32(verse.LineOffset);
        writer.write_i32(verse.Count());
        for (auto const& o : verse) {
            writer.write_i32(o.EventId);
            writer.write_i32(o.X);
            writer.write_i32(o.Y);
            writer.write_string(o.Text);
        }
        if (trailing_text)
            writer.write_string(verse.TrailingText);
    }

    auto const& numbers = track.MeasureNumbers;
    bool const auto_number = version.IsAtLeast("1.05");
    writer.write_tag(3112);
    writer.write_i32(numbers.Count());
    for (std::int32_t v :
        { numbers.int24, numbers.int20, numbers.int28, numbers.StartNumber, numbers.int36, numbers.int40 })
        writer.write_i32(v);
    writer.write_string(FontToText(numbers.Font));
    for (auto const& o : numbers) {
        for (std::int32_t v : { o.EventId, o.int8, o.X, o.Y, o.Number })
            writer.write_i32(v);
        if (auto_number)
            writer.write_u8(o.AutoNumber);
    }
}

} // namespace nv

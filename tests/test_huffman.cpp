/*
 * Builds Huffman containers by hand, by damage, by compression and from random codes, and checks
 * what the decoders make of them. A container is a count byte, a four-byte little-endian table
 * length, the code table and then the bit stream. The tests that look at decoded output or at
 * error messages go through decode_all, which runs four decoders on the same bytes and takes the
 * literal walk as the reference. Agreement covers the error text as well as the output, so a new
 * decoder must report the same offsets and bits. The random tests use fixed seeds.
 */
#include "fileio/huffman.h"

#include "document/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nv {
namespace {

// The length of bits is written as a single byte, so a code may have at most 255 characters.
struct TableEntry {
    std::uint8_t symbol;
    std::string bits; // the code as '0' and '1' characters
};

// Packs from the most significant bit down and pads the last byte with zeros: "010110" becomes
// 0x58. The padding reads as real code bits unless the count byte stops the decoder before it.
Bytes bits_to_bytes(std::string const& bits)
{
    Bytes out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1')
            out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    return out;
}

// Writes the low byte first. The cast to unsigned makes a negative value shift in a defined way,
// so -1 comes out as four 0xff bytes.
void append_i32(Bytes& out, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// Checks nothing, which lets callers build tables that no writer would produce. With ThreeSymbols
// each entry takes three bytes (symbol, length, one code byte), so the table length is 9 and the
// stream starts at offset 14.
Bytes make_container(int count_byte, std::vector<TableEntry> const& entries, Bytes const& stream)
{
    Bytes table;
    for (auto const& entry : entries) {
        table.push_back(entry.symbol);
        table.push_back(static_cast<std::uint8_t>(entry.bits.size()));
        Bytes const code = bits_to_bytes(entry.bits);
        table.insert(table.end(), code.begin(), code.end());
    }
    Bytes out { static_cast<std::uint8_t>(count_byte) };
    append_i32(out, static_cast<std::int32_t>(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

Bytes text_bytes(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

// The outcome of one decoder: its output, or the message of the ENoteData it raised.
struct Outcome {
    // Absent after an error, which differs from a present but empty vector: a container without a
    // bit stream decodes to the latter.
    std::optional<Bytes> output;
    std::string error;
    bool operator==(Outcome const&) const = default;
};

// Turns ENoteData into a value, so that failures can be compared like results. An exception of an
// unrelated type passes through to the test.
template<typename Decoder>
Outcome run(Decoder decoder, Bytes const& container)
{
    try {
        return { decoder(container), {} };
    } catch (ENoteData const& e) {
        return { std::nullopt, e.what() };
    }
}

// Copies the block into a vector, so that this decoder has the same result type as the others and
// fits run.
Bytes expand_block(std::span<std::uint8_t const> container)
{
    auto const block = ExpandHuffmanBlock(container);
    return Bytes(block.bytes().begin(), block.bytes().end());
}

// Runs the production decoders (into a vector and into a block), the table-driven one and the
// literal walk, and insists they agree.
Outcome decode_all(Bytes const& container)
{
    // The comparisons are EXPECT, not ASSERT, so one disagreeing decoder does not hide the others.
    // Callers then judge the reference outcome alone.
    Outcome const reference = run(detail::ExpandHuffmanReference, container);
    EXPECT_EQ(run(detail::ExpandHuffmanTableDriven, container), reference);
    EXPECT_EQ(run(ExpandHuffman, container), reference);
    EXPECT_EQ(run(expand_block, container), reference);
    return reference;
}

// Walks the table without bounds checks, so it needs a complete header and a well-formed table. An
// entry takes two bytes plus its code rounded up to whole bytes: a 9-bit code makes the step 4.
std::vector<int> written_code_lengths(Bytes const& container)
{
    std::int32_t const length = container[1] | container[2] << 8 | container[3] << 16 | container[4] << 24;
    std::vector<int> lengths;
    for (std::size_t pos = 5; pos < 5 + static_cast<std::size_t>(length);) {
        int const n = container[pos + 1];
        lengths.push_back(n);
        pos += 2 + static_cast<std::size_t>((n + 7) / 8);
    }
    return lengths;
}

// A complete prefix code: no bit sequence leads to a missing node. "010110" splits into 0, 10, 11,
// 0 and gives ABCA.
std::vector<TableEntry> const ThreeSymbols { { 'A', "0" }, { 'B', "10" }, { 'C', "11" } };

// The count byte says how many bits of the last byte are valid, and it is looked at only once a
// symbol is finished. In "01011000" A ends on bit 1 and B on bit 3, so a count of 2 still lets B
// through, and so does 3, while 1 stops after A.
TEST(Huffman, HandMadeContainers)
{
    struct Case {
        char const* name;
        int count_byte;
        std::vector<TableEntry> entries;
        std::string stream;
        std::string expected;
    };
    Case const cases[] = {
        { "six valid bits", 6, ThreeSymbols, "010110", "ABCA" },
        { "count 0 uses all eight bits", 0, ThreeSymbols, "01011000", "ABCAAA" },
        { "count 8 uses all eight bits", 8, ThreeSymbols, "01011000", "ABCAAA" },
        { "count 3 stops after the symbol ending on bit 3", 3, ThreeSymbols, "01011000", "AB" },
        { "count 2 stops after the symbol reaching bit 2", 2, ThreeSymbols, "01011000", "AB" },
        { "count 1 stops after the first symbol", 1, ThreeSymbols, "01011000", "A" },
        { "the count only applies to the last byte", 1, ThreeSymbols, "0000000000000000", "AAAAAAAAA" },
        { "a code crossing into the last byte", 1, ThreeSymbols, "0000000101000000", "AAAAAAAB" },
        { "input ending inside a code", 8, ThreeSymbols, "00000001", "AAAAAAA" },
        { "a count above 8 never stops early", 9, ThreeSymbols, "01011000", "ABCAAA" },
        { "no bit stream", 8, ThreeSymbols, "", "" },
        { "the last entry of a symbol wins", 6, { { 'A', "0" }, { 'B', "10" }, { 'A', "11" } }, "111011", "ABA" },
        { "a node with only a second child is a leaf with symbol 0", 0, { { 'A', "01" } }, "00000000",
            std::string(8, '\0') },
        { "a code ending on an inner node is passed through", 8, { { 'A', "0" }, { 'B', "00" } }, "00000000", "BBBB" },
    };
    // The expected text is a std::string with its own length, so the case that yields eight zero
    // bytes is compared in full.
    for (auto const& c : cases) {
        Outcome const outcome = decode_all(make_container(c.count_byte, c.entries, bits_to_bytes(c.stream)));
        ASSERT_TRUE(outcome.output.has_value()) << c.name << ": " << outcome.error;
        EXPECT_EQ(*outcome.output, text_bytes(c.expected)) << c.name;
    }
}

TEST(Huffman, BrokenContainersFailCleanly)
{
    // The 1493 table bytes are really there, so the length limit is the thing that fails and not a
    // shortage of data.
    Bytes long_table { 8 };
    append_i32(long_table, 1493);
    long_table.resize(5 + 1493, 0);

    // Announces 10 table bytes but supplies 4. The length itself is within the limit, which
    // separates this case from the one before.
    Bytes short_data { 8 };
    append_i32(short_data, 10);
    short_data.resize(5 + 4, 0);

    Bytes negative { 8 };
    append_i32(negative, -1);
    negative.push_back(0);

    // Three 255-bit codes that share only their first bit or two need more than 512 nodes.
    std::vector<TableEntry> const huge_tree { { 0, std::string(255, '0') }, { 1, "1" + std::string(254, '0') },
        { 2, "01" + std::string(253, '0') } };

    // 'A' with a 9-bit code but only one code byte before the table ends.
    Bytes const overrunning_entry { 8, 3, 0, 0, 0, 'A', 9, 0xff };

    // The one-entry table takes 3 bytes, so the stream starts at offset 8. After 2000 zero bytes
    // the set bit is bit 0 of the byte at 8 + 2000 = 2008, the position the message must name.
    Bytes long_missing(2000, 0x00);
    long_missing.push_back(0x80);

    struct Case {
        char const* name;
        Bytes container;
        char const* message_part;
    };
    // Bits in the messages count from the most significant one as 0. With 'A' as "0", the byte
    // 0x40 gives one A on bit 0 and then meets the missing node on bit 1.
    Case const cases[] = {
        { "negative table length", negative, "코드 테이블의 길이" },
        { "table length above 1492", long_table, "코드 테이블의 길이" },
        { "table past the end of the data", short_data, "데이터 끝을 넘습니다" },
        { "entry with code bytes past the table", overrunning_entry,
            "테이블 항목이 테이블 끝을 넘습니다 (오프셋 5, 기호 65, 코드 길이 9)" },
        { "tree larger than the node pool", make_container(8, huge_tree, {}), "노드 512개 초과" },
        { "bit stream walking to a missing node", make_container(8, { { 'A', "0" } }, { 0x40 }),
            "올바르지 않는 압축 코드입니다 (오프셋 8, 비트 1)" },
        { "missing node deep in a long stream", make_container(8, { { 'A', "0" } }, long_missing),
            "올바르지 않는 압축 코드입니다 (오프셋 2008, 비트 0)" },
        { "empty table with a bit stream", make_container(8, {}, { 0x00 }), "올바르지 않는 압축 코드입니다" },
    };
    for (auto const& c : cases) {
        Outcome const outcome = decode_all(c.container);
        ASSERT_FALSE(outcome.output.has_value()) << c.name;
        EXPECT_NE(outcome.error.find("압축 읽기오류 - "), std::string::npos) << c.name;
        EXPECT_NE(outcome.error.find(c.message_part), std::string::npos) << c.name << ": " << outcome.error;
    }

    // A table of one byte holds the symbol but ends before its code length, which has a message of
    // its own.
    Outcome const lone_symbol = decode_all({ 8, 1, 0, 0, 0, 'A' });
    EXPECT_NE(lone_symbol.error.find("코드 길이 없음"), std::string::npos) << lone_symbol.error;
}

// The header takes five bytes, so sizes 0, 1 and 4 all fall short. This is checked by exception
// type on ExpandHuffman directly, not by message through decode_all.
TEST(Huffman, ContainersShorterThanTheHeaderAreReadErrors)
{
    for (Bytes const& container : { Bytes {}, Bytes { 8 }, Bytes { 8, 0, 0, 0 } })
        EXPECT_THROW(ExpandHuffman(container), EReadError) << container.size() << " bytes";
}

// Symbol frequencies run 1, 1, 2, 3, 5 and so on, the worst case for Huffman depth: an
// unrestricted tree for 26 symbols would reach 25 bits. That forces the compressor to hold its
// codes to the 16 bits the round-trip test allows.
Bytes fibonacci_data(int symbols)
{
    Bytes data;
    std::uint64_t a = 1;
    std::uint64_t b = 1;
    for (int symbol = 0; symbol < symbols; ++symbol) {
        data.insert(data.end(), a, static_cast<std::uint8_t>(symbol));
        std::uint64_t const next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(data.begin(), data.end(), std::mt19937(3));
    return data;
}

TEST(Huffman, CompressThenExpandRoundTrips)
{
    std::mt19937 random(11);
    Bytes uniform(100000);
    for (auto& byte : uniform)
        byte = static_cast<std::uint8_t>(random());
    Bytes geometric(100000);
    // Small values dominate, which gives codes of very different lengths. The clamp to 255 keeps a
    // rare large draw from wrapping round to a frequent small value.
    std::geometric_distribution<int> skew(0.3);
    for (auto& byte : geometric)
        byte = static_cast<std::uint8_t>(std::min(skew(random), 255));
    Bytes all_symbols;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value)
            all_symbols.push_back(static_cast<std::uint8_t>(value));
    }

    struct Case {
        char const* name;
        Bytes data;
    };
    Case const cases[] = {
        { "empty", {} },
        { "one byte", { 'x' } },
        { "one symbol repeated", Bytes(1000, 'A') },
        { "two symbols", text_bytes("abababbbba") },
        { "all 256 symbols", all_symbols },
        { "fibonacci frequencies", fibonacci_data(26) },
        { "uniform random", uniform },
        { "geometric random", geometric },
        { "text", text_bytes("Allegro ma non troppo - Kyrie eleison, Christe eleison. 1 2 3 4 5 6 7 8") },
    };
    for (auto const& c : cases) {
        Bytes const container = CompressHuffman(c.data);
        ASSERT_GE(container.size(), 5u) << c.name;
        EXPECT_GE(container[0], 1) << c.name;
        EXPECT_LE(container[0], 8) << c.name;
        // The lengths are read from the written table itself, since a decoder that copes with
        // longer codes would not reveal a broken limit.
        std::vector<int> const lengths = written_code_lengths(container);
        for (int length : lengths) {
            EXPECT_GE(length, 1) << c.name;
            EXPECT_LE(length, 16) << c.name;
        }
        Outcome const outcome = decode_all(container);
        ASSERT_TRUE(outcome.output.has_value()) << c.name << ": " << outcome.error;
        EXPECT_EQ(*outcome.output, c.data) << c.name;
    }

    // Empty input still gets a full header: count 8 and a table length of 0, with neither table
    // nor stream.
    EXPECT_EQ(CompressHuffman({}), (Bytes { 8, 0, 0, 0, 0 }));
    // A single used symbol gets a one-bit code: 1000 bits fill 125 whole bytes.
    EXPECT_EQ(CompressHuffman(Bytes(1000, 'A')).size(), 5u + 3u + 125u);
    EXPECT_EQ(written_code_lengths(CompressHuffman(all_symbols)).size(), 256u);
}

// Reverses the table part of make_container. Two length bytes are enough here because a valid
// table has at most 1492 bytes. Bit b of a code is in byte b / 8, counted from the top.
std::vector<TableEntry> table_entries(Bytes const& container)
{
    std::vector<TableEntry> entries;
    std::size_t const end = 5 + static_cast<std::size_t>(container[1] | container[2] << 8);
    for (std::size_t pos = 5; pos < end;) {
        TableEntry entry { container[pos], {} };
        int const n = container[pos + 1];
        for (int b = 0; b < n; ++b)
            entry.bits += static_cast<char>('0' + ((container[pos + 2 + b / 8] >> (7 - b % 8)) & 1));
        entries.push_back(entry);
        pos += 2 + static_cast<std::size_t>((n + 7) / 8);
    }
    return entries;
}

// Random code tables fed with streams made mostly from their own codes: fully random tables,
// writer tables with entries dropped (incomplete codes, nodes with only a second child) and writer
// tables with an extra entry that ends on an inner node or extends a leaf. The fast decoder must
// match the literal walk in every output and every error.
TEST(Huffman, TableDecoderMatchesTheLiteralWalk)
{
    std::mt19937 random(2024);
    // Both ends are included, so uniform(0, 9) == 0 holds for one draw in ten.
    auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto random_bits = [&uniform](int length) {
        std::string bits;
        for (int b = 0; b < length; ++b)
            bits += static_cast<char>('0' + uniform(0, 1));
        return bits;
    };
    int long_decoded = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<TableEntry> entries;
        if (round % 3 == 0) {
            int const entry_count = uniform(1, 40);
            for (int i = 0; i < entry_count; ++i) {
                // Mostly short codes, with one in ten between 9 and 30 bits, so that long codes
                // are walked too.
                int const length = uniform(0, 9) == 0 ? uniform(9, 30) : uniform(1, 8);
                entries.push_back({ static_cast<std::uint8_t>(uniform(0, 255)), random_bits(length) });
            }
        } else {
            Bytes sample(static_cast<std::size_t>(uniform(2, 2000)));
            int const alphabet = uniform(2, 256);
            for (auto& byte : sample)
                byte = static_cast<std::uint8_t>(uniform(0, alphabet - 1) * uniform(0, 1) + uniform(0, 3));
            entries = table_entries(CompressHuffman(sample));
            if (round % 3 == 1) {
                int const drop = uniform(1, 3);
                // At least one entry stays, because the stream below picks its codes from this
                // list.
                for (int i = 0; i < drop && entries.size() > 1; ++i)
                    entries.erase(entries.begin() + uniform(0, static_cast<int>(entries.size()) - 1));
            } else {
                auto const& base = entries[static_cast<std::size_t>(uniform(0, static_cast<int>(entries.size()) - 1))];
                // A copy, because base refers into entries and the push_back below may move them.
                // Dropping the last bit gives a code that ends on an inner node; adding bits
                // extends a leaf.
                std::string bits = base.bits;
                if (uniform(0, 1) == 0 && bits.size() > 1)
                    bits.pop_back();
                else
                    bits += random_bits(uniform(1, 3));
                entries.push_back({ static_cast<std::uint8_t>(uniform(0, 255)), bits });
            }
        }
        std::string stream;
        int const stream_bits = uniform(0, 3) == 0 ? uniform(0, 64) : uniform(0, 40000);
        // Ends because no entry has an empty code: random lengths start at 1 and a code is only
        // shortened when it has more than one bit.
        while (static_cast<int>(stream.size()) < stream_bits) {
            // A stray bit about once in 2000 picks shifts what follows off the code boundaries.
            if (uniform(0, 2000) == 0)
                stream += random_bits(1);
            else
                stream += entries[static_cast<std::size_t>(uniform(0, static_cast<int>(entries.size()) - 1))].bits;
        }
        Outcome const outcome = decode_all(make_container(uniform(0, 10), entries, bits_to_bytes(stream)));
        // The stream has one character per bit, so this counts decoded streams of more than 1 KiB.
        if (outcome.output && stream.size() > 8 * 1024)
            ++long_decoded;
    }
    // Complete codes from the writer with pure noise as the stream never fail.
    for (int round = 0; round < 50; ++round) {
        Bytes sample(static_cast<std::size_t>(uniform(1, 500)));
        int const alphabet = uniform(1, 256);
        for (auto& byte : sample)
            byte = static_cast<std::uint8_t>(uniform(0, alphabet - 1));
        Bytes container = CompressHuffman(sample);
        // Keeps the header and the table and drops the real stream, so that noise can take its
        // place.
        container.resize(5 + static_cast<std::size_t>(container[1] | container[2] << 8));
        int const noise = uniform(0, 5000);
        for (int i = 0; i < noise; ++i)
            container.push_back(static_cast<std::uint8_t>(uniform(0, 255)));
        container[0] = static_cast<std::uint8_t>(uniform(0, 8));
        Outcome const outcome = decode_all(container);
        EXPECT_TRUE(outcome.output.has_value()) << outcome.error;
    }
    // Guards the test itself: if nearly all long streams ended in errors, agreement would say
    // little about long decoding.
    EXPECT_GT(long_decoded, 50);
}

} // namespace
} // namespace nv

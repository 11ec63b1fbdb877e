#include "fileio/huffman.h"

#include "document/errors.h"
#include "fileio/binary_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

namespace nv {

namespace {

// The table is read through a fixed buffer of 1496 bytes that starts after the count byte; its
// first four bytes hold L, so the entries can take at most 1492 bytes.
constexpr std::int32_t MaxTableLength = 1492;
constexpr std::size_t HeaderSize = 5;
// The code tree is built from a fixed pool of 512 nodes besides the root.
constexpr std::size_t NodePoolSize = 512;
// Codes written by CompressHuffman never exceed this length, which keeps every table entry at
// four bytes or less and the whole table of 256 entries well inside 1492 bytes.
constexpr int MaxWrittenCodeLength = 16;
// Bit streams shorter than this are decoded bit by bit: the transition table would cost more to
// fill than it saves.
constexpr std::size_t TableDecoderMinimumBytes = 1024;

constexpr char const* ErrorPrefix = "압축 읽기오류 - ";

struct Node {
    std::int16_t child[2] { -1, -1 };
    std::uint8_t symbol { 0 };
};

struct CodeTree {
    std::vector<Node> nodes; // nodes[0] is the root
    // Shortest depth of a node that the decoder treats as a leaf (one without a first child);
    // every emitted symbol takes at least this many bits. Zero when there is no such node.
    int shortest_leaf { 0 };
};

struct Container {
    int last_bits { 8 };
    std::size_t stream_offset { HeaderSize };
    CodeTree tree;
};

struct TableCode {
    bool present { false };
    int length { 0 };
    std::array<std::uint8_t, 32> bits {}; // 255 bits at most
};

[[noreturn]] void throw_missing_node(std::size_t offset, int bit)
{
    throw ENoteData(std::string(ErrorPrefix) + "올바르지 않는 압축 코드입니다 (오프셋 " + std::to_string(offset)
        + ", 비트 " + std::to_string(bit) + ")");
}

int shortest_leaf_depth(std::vector<Node> const& nodes)
{
    // Children are always created after their parents, so the depths fill in one pass.
    std::vector<int> depth(nodes.size(), 0);
    int shortest = 0;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        for (int side = 0; side < 2; ++side) {
            auto const child = nodes[index].child[side];
            if (child >= 0)
                depth[static_cast<std::size_t>(child)] = depth[index] + 1;
        }
        if (index != 0 && nodes[index].child[0] < 0 && (shortest == 0 || depth[index] < shortest))
            shortest = depth[index];
    }
    return shortest;
}

CodeTree build_tree(std::array<TableCode, 256> const& codes)
{
    CodeTree tree;
    tree.nodes.reserve(NodePoolSize + 1);
    tree.nodes.emplace_back();
    for (int symbol = 0; symbol < 256; ++symbol) {
        auto const& code = codes[static_cast<std::size_t>(symbol)];
        if (!code.present)
            continue;
        std::size_t node = 0;
        for (int i = 0; i < code.length; ++i) {
            int const bit = (code.bits[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1;
            auto child = tree.nodes[node].child[bit];
            if (child < 0) {
                if (tree.nodes.size() >= NodePoolSize + 1) {
                    throw ENoteData(std::string(ErrorPrefix) + "압축 코드 트리가 너무 큽니다 (노드 "
                        + std::to_string(NodePoolSize) + "개 초과, 기호 " + std::to_string(symbol) + ", 코드 길이 "
                        + std::to_string(code.length) + ")");
                }
                child = static_cast<std::int16_t>(tree.nodes.size());
                tree.nodes[node].child[bit] = child;
                tree.nodes.emplace_back();
            }
            node = static_cast<std::size_t>(child);
        }
        tree.nodes[node].symbol = static_cast<std::uint8_t>(symbol);
    }
    tree.shortest_leaf = shortest_leaf_depth(tree.nodes);
    return tree;
}

Container parse_container(std::span<std::uint8_t const> data)
{
    BinaryReader reader(data);
    Container container;
    container.last_bits = reader.read_u8();
    if (container.last_bits == 0)
        container.last_bits = 8;
    std::int32_t const table_length = reader.read_i32();
    if (table_length < 0 || table_length > MaxTableLength) {
        throw ENoteData(std::string(ErrorPrefix) + "압축 코드 테이블의 길이가 올바르지 않습니다 (길이 "
            + std::to_string(table_length) + ", 허용 범위 0~" + std::to_string(MaxTableLength) + ")");
    }
    if (static_cast<std::size_t>(table_length) > reader.remaining()) {
        throw ENoteData(std::string(ErrorPrefix) + "압축 코드 테이블이 데이터 끝을 넘습니다 (테이블 길이 "
            + std::to_string(table_length) + ", 남은 크기 " + std::to_string(reader.remaining()) + ")");
    }
    auto const table = reader.read_span(static_cast<std::size_t>(table_length));

    std::array<TableCode, 256> codes {};
    std::size_t position = 0;
    while (position < table.size()) {
        std::size_t const left = table.size() - position;
        int const symbol = table[position];
        int const length = left >= 2 ? table[position + 1] : -1;
        std::size_t const code_bytes = length < 0 ? 0 : static_cast<std::size_t>(length + 7) / 8;
        if (length < 0 || left - 2 < code_bytes) {
            throw ENoteData(std::string(ErrorPrefix) + "압축 코드 테이블 항목이 테이블 끝을 넘습니다 (오프셋 "
                + std::to_string(HeaderSize + position) + ", 기호 " + std::to_string(symbol) + ", 코드 길이 "
                + (length < 0 ? std::string("없음") : std::to_string(length)) + ")");
        }
        auto& code = codes[static_cast<std::size_t>(symbol)];
        code.present = true;
        code.length = length;
        code.bits.fill(0);
        std::memcpy(code.bits.data(), table.data() + position + 2, code_bytes);
        position += 2 + code_bytes;
    }
    container.stream_offset = reader.offset();
    container.tree = build_tree(codes);
    return container;
}

// The most symbols the bit stream can hold, since each takes at least shortest_leaf bits. Sizing
// the output by it keeps the allocation bounded by the input rather than by anything the file says.
std::size_t output_bound(Container const& container, std::size_t stream_bytes)
{
    if (container.tree.shortest_leaf == 0)
        return 0;
    return stream_bytes * 8 / static_cast<std::size_t>(container.tree.shortest_leaf);
}

// Walks the bits of one byte from node, most significant first, appending symbols at leaves.
// In the last byte decoding stops right after the symbol whose last bit reaches the valid-bit
// count; the return value is then -1, otherwise the node the walk ends on.
template<typename Emit>
int walk_byte(
    CodeTree const& tree, int node, std::uint8_t value, std::size_t offset, bool last, int last_bits, Emit&& emit)
{
    auto const& nodes = tree.nodes;
    for (int bit = 0; bit < 8; ++bit) {
        int const side = (value >> (7 - bit)) & 1;
        int const child = nodes[static_cast<std::size_t>(node)].child[side];
        if (child < 0)
            throw_missing_node(offset, bit);
        node = child;
        if (nodes[static_cast<std::size_t>(node)].child[0] < 0) {
            emit(nodes[static_cast<std::size_t>(node)].symbol);
            node = 0;
            if (last && bit + 1 >= last_bits)
                return -1;
        }
    }
    return node;
}

Bytes expand_bitwise(Container const& container, std::span<std::uint8_t const> data)
{
    std::size_t const end = data.size();
    Bytes out;
    out.reserve(output_bound(container, end - container.stream_offset));
    int node = 0;
    for (std::size_t offset = container.stream_offset; offset < end; ++offset) {
        node = walk_byte(container.tree, node, data[offset], offset, offset + 1 == end, container.last_bits,
            [&out](std::uint8_t symbol) { out.push_back(symbol); });
        if (node < 0)
            break;
    }
    return out;
}

// What one whole input byte does from one decoder state: the symbols it emits (at most eight,
// since every symbol takes at least one bit) and the state it leaves. States are the root and the
// nodes that have a first child, the only nodes a walk can rest on between bytes.
struct Transition {
    std::uint8_t symbols[8];
    std::int32_t next_row;
    std::uint8_t count;
};

constexpr std::uint8_t TransitionUnbuilt = 0xff;
constexpr std::uint8_t TransitionMissingNode = 0xfe;

// The transitions are filled in lazily, row by row as states are first reached and entry by
// entry as byte values are first seen, so that a short stream pays only for what it uses.
class TransitionTable {
public:
    explicit TransitionTable(CodeTree const& tree)
        : m_tree(tree)
        , m_row_of(tree.nodes.size(), -1)
    {
        std::size_t states = 1;
        for (std::size_t index = 1; index < tree.nodes.size(); ++index) {
            if (tree.nodes[index].child[0] >= 0)
                ++states;
        }
        // Reserved in full so that rows added later never move the entries already handed out.
        m_entries.reserve(states * 256);
    }

    int row_for(int node)
    {
        auto& row = m_row_of[static_cast<std::size_t>(node)];
        if (row < 0) {
            row = static_cast<int>(m_node_of_row.size());
            m_node_of_row.push_back(node);
            m_entries.resize(m_entries.size() + 256, Transition { {}, 0, TransitionUnbuilt });
        }
        return row;
    }

    int node_of_row(int row) const { return m_node_of_row[static_cast<std::size_t>(row)]; }

    Transition& entry(int row, std::uint8_t value) { return m_entries[static_cast<std::size_t>(row) * 256 + value]; }
    // The first entry; it stays where it is while rows are added (see the constructor).
    Transition* entries() { return m_entries.data(); }

    void build(int row, std::uint8_t value)
    {
        auto const& nodes = m_tree.nodes;
        Transition result { {}, 0, 0 };
        int node = node_of_row(row);
        for (int bit = 0; bit < 8; ++bit) {
            int const child = nodes[static_cast<std::size_t>(node)].child[(value >> (7 - bit)) & 1];
            if (child < 0) {
                result.count = TransitionMissingNode;
                entry(row, value) = result;
                return;
            }
            node = child;
            if (nodes[static_cast<std::size_t>(node)].child[0] < 0) {
                result.symbols[result.count++] = nodes[static_cast<std::size_t>(node)].symbol;
                node = 0;
            }
        }
        result.next_row = row_for(node);
        entry(row, value) = result;
    }

private:
    CodeTree const& m_tree;
    std::vector<int> m_row_of;
    std::vector<int> m_node_of_row;
    std::vector<Transition> m_entries;
};

// Runs every byte of the bit stream but the last through the transition table, handing each
// transition to sink, and returns the row the walk ends on.
template<typename Sink>
int run_table(TransitionTable& table, Container const& container, std::span<std::uint8_t const> data, Sink&& sink)
{
    int row = table.row_for(0);
    std::uint8_t const* input = data.data();
    std::size_t const last = data.size() - 1;
    Transition* const entries = table.entries();
    for (std::size_t offset = container.stream_offset; offset < last; ++offset) {
        std::uint8_t const value = input[offset];
        Transition* transition = &entries[static_cast<std::size_t>(row) * 256 + value];
        if (transition->count >= TransitionMissingNode) {
            if (transition->count == TransitionUnbuilt)
                table.build(row, value);
            if (transition->count == TransitionMissingNode) {
                // Walk the byte again bit by bit so that the error names the exact bit.
                walk_byte(container.tree, table.node_of_row(row), value, offset, false, 8, [](std::uint8_t) {});
            }
        }
        sink(*transition);
        row = transition->next_row;
    }
    return row;
}

ExpandedBytes expand_with_table(Container const& container, std::span<std::uint8_t const> data)
{
    std::size_t const end = data.size();
    if (container.stream_offset >= end)
        return {};
    std::size_t const last = end - 1;
    TransitionTable table(container.tree);

    // A first pass counts the symbols, so that the output is allocated once at its exact size:
    // the expanded sections are the largest block of a load, and a guessed size would either
    // waste memory or need copying.
    std::size_t count = 0;
    int row = run_table(table, container, data, [&count](Transition const& t) { count += t.count; });
    walk_byte(container.tree, table.node_of_row(row), data[last], last, true, container.last_bits,
        [&count](std::uint8_t) { ++count; });

    // Eight spare bytes let every transition copy its full group of symbols unconditionally.
    ExpandedBytes out;
    out.data.reset(new std::uint8_t[count + 8]);
    out.size = count;
    std::uint8_t* cursor = out.data.get();
    row = run_table(table, container, data, [&cursor](Transition const& t) {
        std::memcpy(cursor, t.symbols, 8);
        cursor += t.count;
    });
    walk_byte(container.tree, table.node_of_row(row), data[last], last, true, container.last_bits,
        [&cursor](std::uint8_t symbol) { *cursor++ = symbol; });
    return out;
}

Bytes to_bytes(ExpandedBytes const& block)
{
    auto const bytes = block.bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// Huffman code lengths for the used symbols, limited to MaxWrittenCodeLength bits. A single used
// symbol gets a one-bit code, since the container has no way to say "every byte is this one".
std::array<int, 256> code_lengths(std::array<std::uint64_t, 256> const& frequencies)
{
    std::array<int, 256> lengths {};
    std::vector<int> used;
    for (int symbol = 0; symbol < 256; ++symbol) {
        if (frequencies[static_cast<std::size_t>(symbol)] != 0)
            used.push_back(symbol);
    }
    if (used.empty())
        return lengths;
    if (used.size() == 1) {
        lengths[static_cast<std::size_t>(used[0])] = 1;
        return lengths;
    }

    // Plain Huffman construction; ties go to the lower index so the result is deterministic.
    struct Item {
        std::uint64_t weight;
        int index;
        bool operator>(Item const& other) const
        {
            return weight != other.weight ? weight > other.weight : index > other.index;
        }
    };
    std::vector<int> parent(used.size() * 2, -1);
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (std::size_t i = 0; i < used.size(); ++i)
        queue.push({ frequencies[static_cast<std::size_t>(used[i])], static_cast<int>(i) });
    int next = static_cast<int>(used.size());
    while (queue.size() > 1) {
        Item const a = queue.top();
        queue.pop();
        Item const b = queue.top();
        queue.pop();
        parent[static_cast<std::size_t>(a.index)] = next;
        parent[static_cast<std::size_t>(b.index)] = next;
        queue.push({ a.weight + b.weight, next });
        ++next;
    }
    // Internal nodes are numbered after their children, so depths come out walking downwards.
    std::vector<int> depth(static_cast<std::size_t>(next), 0);
    for (int i = next - 2; i >= 0; --i)
        depth[static_cast<std::size_t>(i)] = depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;

    std::array<int, 257> count_of_length {};
    int longest = 0;
    for (std::size_t i = 0; i < used.size(); ++i) {
        ++count_of_length[static_cast<std::size_t>(depth[i])];
        longest = std::max(longest, depth[i]);
    }
    // Too-long codes are shortened the way JPEG encoders do it: two codes at the deepest level
    // become one a level up, and a shorter code is split to take the other one. The Kraft sum
    // stays exactly one, so the code remains complete.
    for (int length = longest; length > MaxWrittenCodeLength; --length) {
        while (count_of_length[static_cast<std::size_t>(length)] > 0) {
            int shorter = length - 2;
            while (count_of_length[static_cast<std::size_t>(shorter)] == 0)
                --shorter;
            count_of_length[static_cast<std::size_t>(length)] -= 2;
            count_of_length[static_cast<std::size_t>(length - 1)] += 1;
            count_of_length[static_cast<std::size_t>(shorter + 1)] += 2;
            count_of_length[static_cast<std::size_t>(shorter)] -= 1;
        }
    }
    // Hand the lengths out again, shortest to the most frequent symbols.
    std::vector<int> by_frequency = used;
    std::stable_sort(by_frequency.begin(), by_frequency.end(), [&frequencies](int a, int b) {
        return frequencies[static_cast<std::size_t>(a)] > frequencies[static_cast<std::size_t>(b)];
    });
    std::size_t index = 0;
    for (int length = 1; length <= MaxWrittenCodeLength; ++length) {
        for (int n = 0; n < count_of_length[static_cast<std::size_t>(length)]; ++n)
            lengths[static_cast<std::size_t>(by_frequency[index++])] = length;
    }
    return lengths;
}

} // namespace

Bytes ExpandHuffman(std::span<std::uint8_t const> container)
{
    return to_bytes(ExpandHuffmanBlock(container));
}

ExpandedBytes ExpandHuffmanBlock(std::span<std::uint8_t const> container)
{
    Container const parsed = parse_container(container);
    if (container.size() - parsed.stream_offset < TableDecoderMinimumBytes) {
        Bytes const short_stream = expand_bitwise(parsed, container);
        ExpandedBytes out;
        out.data.reset(new std::uint8_t[std::max<std::size_t>(short_stream.size(), 1)]);
        out.size = short_stream.size();
        std::copy(short_stream.begin(), short_stream.end(), out.data.get());
        return out;
    }
    return expand_with_table(parsed, container);
}

namespace detail {

Bytes ExpandHuffmanReference(std::span<std::uint8_t const> container)
{
    return expand_bitwise(parse_container(container), container);
}

Bytes ExpandHuffmanTableDriven(std::span<std::uint8_t const> container)
{
    return to_bytes(expand_with_table(parse_container(container), container));
}

} // namespace detail

Bytes CompressHuffman(std::span<std::uint8_t const> data)
{
    std::array<std::uint64_t, 256> frequencies {};
    for (std::uint8_t const value : data)
        ++frequencies[value];
    std::array<int, 256> const lengths = code_lengths(frequencies);

    // Canonical codes: by length, then by symbol, each code one more than the previous.
    std::array<std::uint32_t, 256> codes {};
    std::uint32_t code = 0;
    for (int length = 1; length <= MaxWrittenCodeLength; ++length) {
        for (int symbol = 0; symbol < 256; ++symbol) {
            if (lengths[static_cast<std::size_t>(symbol)] == length)
                codes[static_cast<std::size_t>(symbol)] = code++;
        }
        code <<= 1;
    }

    Bytes table;
    std::uint64_t total_bits = 0;
    for (int symbol = 0; symbol < 256; ++symbol) {
        int const length = lengths[static_cast<std::size_t>(symbol)];
        if (length == 0)
            continue;
        total_bits += frequencies[static_cast<std::size_t>(symbol)] * static_cast<std::uint64_t>(length);
        int const code_bytes = (length + 7) / 8;
        // The code bits start at the most significant bit of the first byte.
        std::uint32_t const aligned = codes[static_cast<std::size_t>(symbol)] << (code_bytes * 8 - length);
        table.push_back(static_cast<std::uint8_t>(symbol));
        table.push_back(static_cast<std::uint8_t>(length));
        for (int i = code_bytes - 1; i >= 0; --i)
            table.push_back(static_cast<std::uint8_t>(aligned >> (8 * i)));
    }

    Bytes out;
    BinaryWriter writer(out);
    int const tail_bits = static_cast<int>(total_bits % 8);
    writer.write_u8(static_cast<std::uint8_t>(tail_bits == 0 ? 8 : tail_bits));
    writer.write_i32(static_cast<std::int32_t>(table.size()));
    writer.write_bytes(table);

    // The stream size is known exactly, so the bits go straight into place, 32 at a time.
    std::size_t const stream_start = out.size();
    out.resize(stream_start + static_cast<std::size_t>((total_bits + 7) / 8));
    std::uint8_t* cursor = out.data() + stream_start;
    std::uint64_t pending = 0;
    int pending_bits = 0;
    for (std::uint8_t const value : data) {
        pending = (pending << lengths[value]) | codes[value];
        pending_bits += lengths[value];
        if (pending_bits >= 32) {
            pending_bits -= 32;
            auto const word = static_cast<std::uint32_t>(pending >> pending_bits);
            cursor[0] = static_cast<std::uint8_t>(word >> 24);
            cursor[1] = static_cast<std::uint8_t>(word >> 16);
            cursor[2] = static_cast<std::uint8_t>(word >> 8);
            cursor[3] = static_cast<std::uint8_t>(word);
            cursor += 4;
        }
    }
    while (pending_bits >= 8) {
        pending_bits -= 8;
        *cursor++ = static_cast<std::uint8_t>(pending >> pending_bits);
    }
    if (pending_bits > 0)
        *cursor = static_cast<std::uint8_t>(pending << (8 - pending_bits));
    return out;
}

} // namespace nv

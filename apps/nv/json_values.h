#pragma once

// The values of the JSON view of a score and the record fields built from them: every stored
// record is written and read through its description in document/record_fields.h, in the JSON
// key order the description gives, so that `nv dump` and `nv encode` cannot drift apart from
// each other or from the file.

#include "document/record_fields.h"
#include "json_node.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace nv::score_json {

using Json = nlohmann::ordered_json;

Bytes ReadHex(Node const& node);

template<typename T>
void ReadValue(Node const& node, T& out) requires std::is_integral_v<T>
{
    auto const& v = node.value();
    constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<std::int64_t>(std::numeric_limits<T>::max());
    bool in_range = false;
    std::int64_t value = 0;
    if (v.is_number_unsigned()) {
        auto const u = v.get<std::uint64_t>();
        in_range = u <= static_cast<std::uint64_t>(high);
        value = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        value = v.get<std::int64_t>();
        in_range = value >= low && value <= high;
    }
    if (!in_range)
        node.fail("expected an integer from " + std::to_string(low) + " to " + std::to_string(high));
    out = static_cast<T>(value);
}

// An event kind is its stored byte, any of 0 to 255.
void ReadValue(Node const& node, EventKind& out);
void ReadValue(Node const& node, Extended& out);
// A text is either a Unicode string, stored as its CP949 bytes, or {"hex": ...} with the bytes.
void ReadValue(Node const& node, std::string& out);
// A list of texts is an array of texts.
void ReadValue(Node const& node, std::vector<std::string>& out);

template<typename T>
void ReadOptional(Node const& object, std::string_view key, T& out)
{
    if (object.has(key))
        ReadValue(object[std::string(key)], out);
}

template<typename T>
Json WriteValue(T value) requires std::is_integral_v<T>
{
    return static_cast<std::int64_t>(value);
}

Json WriteValue(EventKind kind);
Json WriteValue(Extended const& value);
Json WriteValue(std::string const& text);
Json WriteValue(std::vector<std::string> const& texts);

// Adds the JSON keys of a record to out.
template<typename T>
void WriteFields(Json& out, T const& object, RecordLayout<T> const& layout)
{
    ForEachJsonField(layout, [&](Field<T> const& field) {
        VisitField(object, field, [&](auto const& value) { out[std::string(field.name)] = WriteValue(value); });
    });
}

// Reads the keys of a record that node holds; keys it lacks keep the object's values.
template<typename T>
void ReadFields(Node const& node, T& object, RecordLayout<T> const& layout)
{
    ForEachJsonField(layout, [&](Field<T> const& field) {
        VisitField(object, field, [&](auto& value) { ReadOptional(node, field.name, value); });
    });
}

template<typename T>
Json FieldsObject(T const& object, RecordLayout<T> const& layout)
{
    Json out = Json::object();
    WriteFields(out, object, layout);
    return out;
}

template<typename List>
Json WriteItems(List const& list, RecordLayout<typename List::value_type> const& layout)
{
    Json items = Json::array();
    for (auto const& object : list)
        items.push_back(FieldsObject(object, layout));
    return items;
}

struct NoHook {
    template<typename T>
    void operator()(T&) const
    {
    }
};

// Appends one object per array entry, each starting from the defaults of a new object.
template<typename List, typename Hook = NoHook>
void ReadItems(Node const& parent, char const* key, List& list, RecordLayout<typename List::value_type> const& layout,
    Hook after_read = {})
{
    if (!parent.has(key))
        return;
    Node const items = parent[key];
    items.array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Node const item = items.item(i);
        item.object();
        auto& object = list.Item(list.AddNew());
        ReadFields(item, object, layout);
        try {
            after_read(object);
        } catch (NvError const& error) {
            item.fail(error.what());
        }
    }
}

} // namespace nv::score_json

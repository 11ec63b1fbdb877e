#pragma once

// Reading JSON with a path: every value the reader looks at knows where it sits in the input, so
// that a refusal can name the key instead of leaving the user to hunt for it.

#include "score_json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace nv::score_json {

class Node {
public:
    using Json = nlohmann::ordered_json;

    Node(Json const& value, std::string path)
        : m_value(value)
        , m_path(std::move(path))
    {
    }

    Json const& value() const { return m_value; }
    std::string const& path() const { return m_path; }

    [[noreturn]] void fail(std::string const& what) const
    {
        throw EScoreJson((m_path.empty() ? std::string("top level") : m_path) + ": " + what);
    }

    Node const& object() const
    {
        if (!m_value.is_object())
            fail("expected an object");
        return *this;
    }

    Node const& array() const
    {
        if (!m_value.is_array())
            fail("expected an array");
        return *this;
    }

    bool has(std::string_view key) const { return m_value.contains(std::string(key)); }

    Node operator[](std::string const& key) const
    {
        auto const found = m_value.find(key);
        if (found == m_value.end())
            Node(m_value, join(key)).fail("missing");
        return { *found, join(key) };
    }

    std::size_t size() const { return m_value.size(); }
    Node item(std::size_t index) const { return { m_value[index], m_path + "[" + std::to_string(index) + "]" }; }

private:
    std::string join(std::string const& key) const { return m_path.empty() ? key : m_path + "." + key; }

    Json const& m_value;
    std::string m_path;
};

} // namespace nv::score_json

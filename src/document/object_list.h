#pragma once

// The list pattern shared by annotations and page decorations: a list owns its objects, appends
// new ones with their defaults or as copies, and frees them on deletion and with itself.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv {

template<typename T>
class TObjectList {
public:
    using value_type = T;

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    T& Item(std::int32_t index) { return m_items.at(static_cast<std::size_t>(index)); }
    T const& Item(std::int32_t index) const { return m_items.at(static_cast<std::size_t>(index)); }

    std::int32_t AddNew()
    {
        m_items.emplace_back();
        return Count() - 1;
    }

    std::int32_t AddCopy(T const& object)
    {
        m_items.push_back(object);
        return Count() - 1;
    }

    void Delete(std::int32_t index)
    {
        if (index >= 0 && index < Count())
            m_items.erase(m_items.begin() + index);
    }

    void Clear() { m_items.clear(); }
    void Reserve(std::size_t count) { m_items.reserve(count); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<T> m_items;
};

// Lists whose objects are found by the identifier of the event or voice they belong to.
template<typename T, std::int32_t T::*Owner>
class TOwnedObjectList : public TObjectList<T> {
public:
    std::int32_t IndexOfOwner(std::int32_t id) const
    {
        for (std::int32_t i = 0; i < this->Count(); ++i) {
            if (this->Item(i).*Owner == id)
                return i;
        }
        return -1;
    }
};

} // namespace nv

/*
 * Keeps widgets in a vector and finds them through a map from name to position, which stays right
 * because widgets are only appended.
 */
#include "control/form_model.h"

#include <stdexcept>

namespace nv::control {

TWidget& TFormModel::Add(TWidget widget)
{
    if (m_index.count(widget.name))
        throw std::logic_error("the form already has a widget named " + widget.name);
    m_index[widget.name] = m_widgets.size();
    m_widgets.push_back(std::move(widget));
    // The reference holds until the next Add, which may reallocate the vector.
    return m_widgets.back();
}

TWidget& TFormModel::operator[](std::string const& name)
{
    return m_widgets.at(m_index.at(name));
}

TWidget const& TFormModel::operator[](std::string const& name) const
{
    return m_widgets.at(m_index.at(name));
}

void TFormModel::PutDown(std::string const& name)
{
    TWidget& button = (*this)[name];
    for (auto& other : m_widgets) {
        if (button.groupIndex != 0 && other.groupIndex == button.groupIndex)
            other.down = false;
    }
    // Set last, because the loop raises this button too.
    button.down = true;
}

} // namespace nv::control

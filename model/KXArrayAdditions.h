#pragma once

#include <functional>
#include <type_traits>
#include <vector>

// For each element, in order, what the element answers to the accessor (a member function or any
// callable): records mapped to their identifiers, for example.
template<class Container, class Accessor> auto arrayFromSelector(const Container &elements, Accessor accessor)
{
    using Result = std::decay_t<std::invoke_result_t<Accessor, decltype(*std::begin(elements))>>;
    std::vector<Result> result;
    result.reserve(std::size(elements));
    for (const auto &element : elements)
        result.push_back(std::invoke(accessor, element));
    return result;
}

// Removes each object of the array from the set; objects not in the set are ignored.
template<class Set, class Array> void removeObjectsInArray(Set &set, const Array &objects)
{
    for (const auto &object : objects) {
        if constexpr (requires { set.remove(object); })
            set.remove(object);
        else
            set.erase(object);
    }
}

#pragma once

#include "PageBlock.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// A growable array of plain values (trivially copyable) in a PageBlock: like std::vector, but a large one
// grows without its values being copied, and new room is never filled before it is written.
template<typename T> class PageArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PageArray() = default;
    PageArray(PageArray &&other) noexcept
        : m_block(std::move(other.m_block))
        , m_size(std::exchange(other.m_size, 0))
    { }
    PageArray &operator=(PageArray &&other) noexcept
    {
        m_block = std::move(other.m_block);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    T *data() { return reinterpret_cast<T *>(m_block.data()); }
    const T *data() const { return reinterpret_cast<const T *>(m_block.data()); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_block.bytes() / sizeof(T); }
    T &operator[](size_t i) { return data()[i]; }
    const T &operator[](size_t i) const { return data()[i]; }
    T &back() { return data()[m_size - 1]; }
    T *begin() { return data(); }
    T *end() { return data() + m_size; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + m_size; }

    void reserve(size_t count)
    {
        if (count > capacity())
            m_block.grow(count * sizeof(T), m_size * sizeof(T));
    }
    void push_back(const T &value)
    {
        const T copy = value; // the value may lie in this array, whose memory may move below
        if (m_size == capacity())
            m_block.grow((m_size + 1) * sizeof(T) * 2, m_size * sizeof(T));
        std::memcpy(static_cast<void *>(data() + m_size), &copy, sizeof(T));
        ++m_size;
    }
    T &emplace_back()
    {
        push_back(T {});
        return back();
    }
    // Shrinks the array, or grows it with default values.
    void resize(size_t count)
    {
        reserve(count);
        for (size_t i = m_size; i < count; ++i)
            new (data() + i) T {};
        m_size = count;
    }
    void clear() { m_size = 0; }
    // Lets the memory go.
    void release()
    {
        m_block.release();
        m_size = 0;
    }

    PageBlock &block() { return m_block; }
    // Sets the count of values the block holds, after they were put there through block().
    void adopt(PageBlock &&block, size_t count)
    {
        m_block = std::move(block);
        m_size = count;
    }

private:
    PageBlock m_block;
    size_t m_size = 0;
};

} // namespace platform

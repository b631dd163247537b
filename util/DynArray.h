// TDynArray, the support library's growable array: grows in fixed steps, owns its elements but not
// what pointer elements point to, and leaves its contents public for direct walks.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

// A growable array that grows in fixed steps of 64 elements. The element array
// is made with array new, so string elements are constructed empty in every
// slot and destroyed with the array, while pointer elements get plain storage
// and are never deleted: the array owns its elements, not what they point to.
//
// Items, Count and Capacity are public so callers can walk the contents
// directly; only the members below change them.
template <typename T>
class TDynArray {
public:
    static constexpr uint32_t GrowthStep = 64;

    T *Items = nullptr;
    uint32_t Count = 0;
    uint32_t Capacity = 0;

    TDynArray() noexcept = default;

    // The copy is exact-size: Capacity equals Count.
    TDynArray(const TDynArray &other)
    {
        if (other.Count == 0)
            return;
        T *items = new T[other.Count];
        try {
            for (uint32_t i = 0; i < other.Count; ++i)
                items[i] = other.Items[i];
        } catch (...) {
            delete[] items;
            throw;
        }
        Items = items;
        Count = Capacity = other.Count;
    }

    TDynArray(TDynArray &&other) noexcept : Items(other.Items), Count(other.Count), Capacity(other.Capacity)
    {
        other.Items = nullptr;
        other.Count = other.Capacity = 0;
    }

    ~TDynArray() { delete[] Items; }

    TDynArray &operator=(const TDynArray &other)
    {
        if (this == &other)
            return *this;
        TDynArray copy(other);
        Swap(copy);
        return *this;
    }

    TDynArray &operator=(TDynArray &&other) noexcept
    {
        if (this != &other) {
            TDynArray taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }

    T &operator[](uint32_t i) noexcept
    {
        assert(i < Count);
        return Items[i];
    }

    const T &operator[](uint32_t i) const noexcept
    {
        assert(i < Count);
        return Items[i];
    }

    T &Last() noexcept
    {
        assert(Count > 0);
        return Items[Count - 1];
    }

    const T &Last() const noexcept
    {
        assert(Count > 0);
        return Items[Count - 1];
    }

    T &Add(const T &value)
    {
        if (Full()) {
            // `value` may live in this very array; growing would free it.
            T kept(value);
            Grow();
            Items[Count] = std::move(kept);
        } else {
            Items[Count] = value;
        }
        return Items[Count++];
    }

    T &Add(T &&value)
    {
        if (Full()) {
            T kept(std::move(value));
            Grow();
            Items[Count] = std::move(kept);
        } else {
            Items[Count] = std::move(value);
        }
        return Items[Count++];
    }

    // Appends n default elements (n at least 1) and returns the last of them.
    T &AddEmpty(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            if (Full())
                Grow();
            Items[Count++] = T();
        }
        return Last();
    }

    // Makes the element array exactly n elements long. Asked for fewer than
    // Count, it keeps the first n elements.
    void SetCapacity(uint32_t n)
    {
        if (n == Capacity)
            return;
        T *items = n ? new T[n] : nullptr;
        const uint32_t kept = Count < n ? Count : n;
        for (uint32_t i = 0; i < kept; ++i)
            items[i] = std::move(Items[i]);
        delete[] Items;
        Items = items;
        Capacity = n;
        Count = kept;
    }

    void Clear() noexcept
    {
        delete[] Items;
        Items = nullptr;
        Count = Capacity = 0;
    }

private:
    bool Full() const noexcept { return Capacity <= Count; }

    void Grow() { SetCapacity(Count + GrowthStep); }

    void Swap(TDynArray &other) noexcept
    {
        std::swap(Items, other.Items);
        std::swap(Count, other.Count);
        std::swap(Capacity, other.Capacity);
    }
};

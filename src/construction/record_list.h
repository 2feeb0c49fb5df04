// An owning list of construction records with stable addresses, so that records can
// refer to each other by pointer while the list grows at either end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace velaris {

// Holds records through a vector of owning pointers: growth, insertion and removal move only the
// pointers, so a reference to a record stays valid until that record is removed or the list is
// cleared, assigned over or destroyed. Iterators wrap the vector's own iterators and dereference
// twice, so they yield records but, unlike references, can become invalid when slots are inserted
// or erased. Lookup goes by address rather than by value, and a copied list holds new records at
// new addresses.
template <class T>
class RecordList {
    using Slots = std::vector<std::unique_ptr<T>>;

    // Ref carries the constness: a const unique_ptr still gives out a mutable T, so const_iterator
    // has to pass const T& to keep records read-only.
    template <class Base, class Ref>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;
        Iter() = default;
        explicit Iter(Base it) : it_(it) {}
        Ref operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        Iter& operator++()
        {
            ++it_;
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            ++it_;
            return old;
        }
        Iter& operator--()
        {
            --it_;
            return *this;
        }
        Iter& operator+=(difference_type n)
        {
            it_ += n;
            return *this;
        }
        Iter operator+(difference_type n) const { return Iter(it_ + n); }
        difference_type operator-(const Iter& o) const { return it_ - o.it_; }
        bool operator==(const Iter& o) const { return it_ == o.it_; }
        Base base() const { return it_; }

    private:
        Base it_{};
    };

public:
    using iterator = Iter<typename Slots::iterator, T&>;
    using const_iterator = Iter<typename Slots::const_iterator, const T&>;

    RecordList() = default;
    // Moving hands over the slots, so records keep their addresses and pointers between them stay
    // good.
    RecordList(RecordList&&) noexcept = default;
    RecordList& operator=(RecordList&&) noexcept = default;
    // Copies duplicate the records; pointers inside them still name the source's
    // records and must be re-pointed by the owner (see TIzdData).
    RecordList(const RecordList& other) { copyFrom(other); }
    RecordList& operator=(const RecordList& other)
    {
        // Without this test, self-assignment would clear the records before copying them.
        if (this != &other) {
            items_.clear();
            copyFrom(other);
        }
        return *this;
    }

    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    std::size_t size() const { return items_.size(); }
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    // Unchecked: i must be below size(). at() is the form that answers nullptr for a bad index.
    T& operator[](std::size_t i) { return *items_[i]; }
    const T& operator[](std::size_t i) const { return *items_[i]; }
    T& front() { return *items_.front(); }
    const T& front() const { return *items_.front(); }

    // Shifts every slot by one, so the cost grows with the list, while the records themselves stay
    // put.
    T& pushFront(T value = T{})
    {
        items_.insert(items_.begin(), std::make_unique<T>(std::move(value)));
        return *items_.front();
    }
    T& pushBack(T value = T{})
    {
        items_.push_back(std::make_unique<T>(std::move(value)));
        return *items_.back();
    }
    // Inserts at position i (0 = head).
    T& insertAt(std::size_t i, T value = T{})
    {
        // i may equal size(), which appends; a larger i would step past the end iterator.
        auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), std::make_unique<T>(std::move(value)));
        return **it;
    }

    // Position of a record in the list, -1 when it is not one of ours.
    int indexOf(const T* record) const
    {
        if (record == nullptr)
            return -1;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == record)
                return static_cast<int>(i);
        return -1;
    }
    bool contains(const T* record) const { return indexOf(record) >= 0; }
    // The sign is tested before the cast, so the -1 of indexOf() gives nullptr instead of a huge
    // position.
    T* at(int i) { return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)].get() : nullptr; }
    const T* at(int i) const { return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)].get() : nullptr; }

    // Destroys one record; false when it is not in the list.
    bool remove(const T* record)
    {
        auto it = std::find_if(items_.begin(), items_.end(),
                               [record](const std::unique_ptr<T>& p) { return p.get() == record; });
        if (it == items_.end())
            return false;
        items_.erase(it);
        return true;
    }
    // Destroys every record for which pred(record) holds; returns how many went.
    template <class Pred>
    int removeIf(Pred pred)
    {
        // Later pointers move forward over the gaps, which keeps the order of the survivors but
        // already destroys some matching records during the pass, so pred must not read other
        // records that may go. With five records and two matches, the iterator ends three slots in
        // and n is 2.
        auto it = std::remove_if(items_.begin(), items_.end(),
                                 [&pred](const std::unique_ptr<T>& p) { return pred(static_cast<const T&>(*p)); });
        int n = static_cast<int>(items_.end() - it);
        items_.erase(it, items_.end());
        return n;
    }

private:
    void copyFrom(const RecordList& other)
    {
        // Appends to what is there, so callers start with an empty list.
        items_.reserve(other.items_.size());
        for (const auto& p : other.items_)
            items_.push_back(std::make_unique<T>(*p));
    }

    Slots items_;
};

} // namespace velaris

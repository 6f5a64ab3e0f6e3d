#ifndef MTD16_NAME_INDEX_H
#define MTD16_NAME_INDEX_H

#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

namespace MTD16 {

// Records by their name, found from any run of characters, such as a name
// inside a text being parsed: no string is built for a lookup. A later
// record replaces an earlier one of the same name. The records must outlive
// the index.
template <typename Record>
class NameIndex
{
public:
    bool isEmpty() const { return m_count == 0; }

    void insert(const Record *record)
    {
        if (2 * (m_count + 1) > int(m_slots.size()))
            grow();
        if (place(record))
            ++m_count;
    }

    const Record *find(QStringView name) const
    {
        if (m_count == 0)
            return nullptr;
        const uint hash = hashOf(name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (!slot.record)
                return nullptr;
            if (slot.hash == hash && same(slot.record->name, name))
                return slot.record;
        }
    }

private:
    struct Slot
    {
        uint hash;
        const Record *record;
    };

    static uint hashOf(QStringView name)
    {
        uint h = 2166136261u;
        for (const QChar c : name)
            h = (h ^ c.unicode()) * 16777619u;
        return h;
    }

    static bool same(const QString &a, QStringView b)
    {
        return a.size() == b.size()
            && std::memcmp(a.constData(), b.data(), size_t(b.size()) * sizeof(QChar)) == 0;
    }

    // False when the record replaced one of the same name.
    bool place(const Record *record)
    {
        const uint hash = hashOf(record->name);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (!slot.record) {
                slot = Slot{hash, record};
                return true;
            }
            if (slot.hash == hash && same(slot.record->name, record->name)) {
                slot.record = record;
                return false;
            }
        }
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : 2 * old.size(), Slot{0, nullptr});
        for (const Slot &slot : old) {
            if (slot.record)
                place(slot.record);
        }
    }

    std::vector<Slot> m_slots; // a power of two long, at most half full
    int m_count = 0;
};

} // namespace MTD16

#endif // MTD16_NAME_INDEX_H

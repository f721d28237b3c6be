/*
 * Turns a binary property list into a Value: read() checks the magic and the 32-byte trailer, then
 * resolves the top object by its index. Every reference, the top one included, goes through
 * object(), which looks the offset up in the offset table, caches the converted Value and tracks
 * whether the object is still being read. objectAt() dispatches on the marker's high nibble to
 * typed decoders, and arrays and dictionaries recurse back through object() one level deeper. Any
 * failure is a propertyListReadError passed up through TRY, which ends the whole read. The reader
 * only views the bytes, so they must outlive read().
 */
#include "platform/foundation/PropertyListPrivate.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringUtilities.h"

#include <glib.h>

#include <bit>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view magic = "bplist00";
// Trailer layout as read below: byte 6 is the offset size, byte 7 the reference size, then three
// 8-byte big-endian fields: object count, top object index and offset-table start. The first six
// bytes are not read.
constexpr std::size_t trailerSize = 32;

// Reads objects by index with every offset, length and reference checked against the file. Each
// object is converted once and then shared, so a file whose objects refer to one another many times
// over costs no more than its size, and a reference cycle is an error.
class BinaryPropertyListReader {
public:
    explicit BinaryPropertyListReader(std::string_view bytes) : m_bytes(bytes) {}

    ErrorOr<Value> read()
    {
        // At least 40 bytes are required, so every trailer read below is in range; "bplist00"
        // alone fails here.
        if (m_bytes.size() < magic.size() + trailerSize || !m_bytes.starts_with(magic))
            return propertyListReadError("it is too short for a binary property list");
        std::size_t trailer = m_bytes.size() - trailerSize;
        m_offsetSize = byteAt(trailer + 6);
        m_referenceSize = byteAt(trailer + 7);
        std::uint64_t objectCount = bigEndian(trailer + 8, 8);
        std::uint64_t topObject = bigEndian(trailer + 16, 8);
        std::uint64_t offsetTable = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
            return propertyListReadError("its trailer is damaged");
        // The offset table must start after the magic and end before the trailer, with room for
        // objectCount entries. Dividing instead of multiplying avoids overflow: with the trailer
        // at 100, the table at 90 and 4-byte offsets, at most 2 objects fit.
        if (objectCount == 0 || topObject >= objectCount || offsetTable < magic.size() ||
            offsetTable > trailer || objectCount > (trailer - offsetTable) / m_offsetSize)
            return propertyListReadError("its object table is damaged");
        m_offsetTable = offsetTable;
        // Objects must lie before the offset table, so fits() never lets an object's bytes run
        // into the table or the trailer.
        m_objectAreaEnd = offsetTable;
        m_objects.resize(objectCount);
        m_state.assign(objectCount, State::Unread);
        return object(topObject, 0);
    }

private:
    enum class State { Unread, Reading, Read };

    std::uint8_t byteAt(std::size_t position) const { return static_cast<std::uint8_t>(m_bytes[position]); }

    // Callers have checked that the bytes are inside the file.
    std::uint64_t bigEndian(std::size_t position, std::size_t size) const
    {
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < size; ++index)
            value = (value << 8) | byteAt(position + index);
        return value;
    }

    // Subtracting instead of adding keeps a huge position or length from wrapping past the end.
    bool fits(std::uint64_t position, std::uint64_t length) const
    {
        return position <= m_objectAreaEnd && length <= m_objectAreaEnd - position;
    }

    ErrorOr<Value> object(std::uint64_t index, std::size_t depth)
    {
        // References are up to 8 bytes wide, so any value can appear here.
        if (index >= m_objects.size())
            return propertyListReadError("an object reference is out of range");
        // Depth is 0 for the top object, so the top plus maxPropertyListNesting nested levels are
        // accepted.
        if (depth > maxPropertyListNesting)
            return propertyListReadError("it nests deeper than " + std::to_string(maxPropertyListNesting) +
                                         " levels");
        if (m_state[index] == State::Read)
            return sharedObject(index);
        // Reading means the object is an ancestor on the current path, so reaching it again is a
        // cycle. A later error leaves the state at Reading, which does not matter because the read
        // is abandoned.
        if (m_state[index] == State::Reading)
            return propertyListReadError("its objects refer to themselves");
        m_state[index] = State::Reading;
        // This is in range because read() proved the table holds objectCount entries and index <
        // objectCount.
        std::uint64_t offset = bigEndian(m_offsetTable + index * m_offsetSize, m_offsetSize);
        Value value = TRY(objectAt(offset, depth));
        m_state[index] = State::Read;
        m_objects[index] = value;
        return value;
    }

    // Arrays, dictionaries and data share storage between copies, but strings are copied, so a small file
    // that refers to one long string many times could expand without bound; past a generous multiple of
    // the file's size it is refused.
    ErrorOr<Value> sharedObject(std::uint64_t index)
    {
        const Value& value = m_objects[index];
        if (const std::string* text = value.asString()) {
            // Only repeat uses count; the first conversion of a string is not counted. The limit
            // is 16 times the file size plus 1 MiB. In the "string bomb" test, a file of about 260
            // KB refers to one 60000-byte string 100000 times and passes the limit after roughly
            // 90 copies.
            m_copiedStringBytes += text->size();
            if (m_copiedStringBytes > 16 * m_bytes.size() + (1 << 20))
                return propertyListReadError("it expands far beyond its size");
        }
        return value;
    }

    // The length of a data, string or container object: the marker's low nibble, or an integer object
    // that follows when the nibble is 0xF. position moves past it.
    ErrorOr<std::uint64_t> length(std::uint8_t marker, std::uint64_t& position)
    {
        std::uint8_t nibble = marker & 0xF;
        // Nibbles 0 to 14 are the length itself.
        if (nibble != 0xF)
            return static_cast<std::uint64_t>(nibble);
        if (!fits(position, 1))
            return propertyListReadError("a length runs past the end");
        std::uint8_t lengthMarker = byteAt(position);
        // The length must be an integer marker 0x10 to 0x13, taking 1, 2, 4 or 8 bytes. For
        // example, 0x12 means a 4-byte length follows.
        if ((lengthMarker & 0xF0) != 0x10 || (lengthMarker & 0xF) > 3)
            return propertyListReadError("a length is not an integer");
        std::uint64_t size = std::uint64_t{1} << (lengthMarker & 0xF);
        if (!fits(position + 1, size))
            return propertyListReadError("a length runs past the end");
        std::uint64_t value = bigEndian(position + 1, size);
        position += 1 + size;
        return value;
    }

    ErrorOr<Value> objectAt(std::uint64_t offset, std::size_t depth)
    {
        // An offset inside the magic is refused, so no object overlaps the header.
        if (offset < magic.size() || !fits(offset, 1))
            return propertyListReadError("an object offset is out of range");
        std::uint8_t marker = byteAt(offset);
        std::uint64_t position = offset + 1;
        switch (marker >> 4) {
        case 0x0:
            // 0x08 is false and 0x09 is true; every other marker in this row falls to the error
            // below.
            if (marker == 0x08 || marker == 0x09)
                return Value(marker == 0x09);
            break;
        case 0x1: {
            // Sizes come out as 1, 2, 4, 8 or 16 bytes, for marker 0x10 to 0x14; bigger nibbles
            // are refused. Sizes under 8 are read unsigned, so only the 8- and 16-byte forms can
            // yield negative values.
            std::uint64_t size = std::uint64_t{1} << (marker & 0xF);
            if (size > 16 || !fits(position, size))
                break;
            // 16-byte integers hold values beyond int64 in their low half; property lists mean signed values.
            std::uint64_t low = size == 16 ? bigEndian(position + 8, 8) : bigEndian(position, size);
            return Value(static_cast<std::int64_t>(low));
        }
        case 0x2: {
            std::uint64_t size = std::uint64_t{1} << (marker & 0xF);
            // Marker 0x22 is a float and 0x23 a double; any other size is refused.
            if ((size != 4 && size != 8) || !fits(position, size))
                break;
            return Value(realAt(position, size));
        }
        case 0x3:
            if (marker != 0x33 || !fits(position, 8))
                break;
            // The stored double counts seconds from the reference date and is shifted to seconds
            // since 1970.
            return Value(Date{propertyListReferenceDateSince1970 + realAt(position, 8)});
        case 0x4: {
            std::uint64_t size = TRY(length(marker, position));
            if (!fits(position, size))
                break;
            const auto* begin = reinterpret_cast<const std::uint8_t*>(m_bytes.data() + position);
            return Value(Data(begin, begin + size));
        }
        case 0x5:
        case 0x6:
            // 0x5 gives a byte count checked as UTF-8; 0x6 gives a count of big-endian UTF-16 code
            // units.
            return string(marker, position);
        case 0xA:
            return array(marker, position, depth);
        case 0xD:
            return dictionary(marker, position, depth);
        default:
            break;
        }
        return propertyListReadError("an object is damaged or of an unsupported type");
    }

    double realAt(std::uint64_t position, std::uint64_t size) const
    {
        std::uint64_t bits = bigEndian(position, size);
        if (size == 4)
            return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return std::bit_cast<double>(bits);
    }

    ErrorOr<Value> string(std::uint8_t marker, std::uint64_t position)
    {
        std::uint64_t units = TRY(length(marker, position));
        bool isUtf16 = (marker >> 4) == 0x6;
        // This guards the doubling on the next line against overflow.
        if (isUtf16 && units > std::numeric_limits<std::uint64_t>::max() / 2)
            return propertyListReadError("a string runs past the end");
        std::uint64_t size = isUtf16 ? units * 2 : units;
        if (!fits(position, size))
            return propertyListReadError("a string runs past the end");
        if (!isUtf16) {
            // NUL bytes stay inside the view, so a key such as "a\0b" keeps all three bytes.
            std::string_view text = m_bytes.substr(position, size);
            if (!isValidUtf8(text))
                return propertyListReadError("a string is not valid UTF-8");
            return Value(text);
        }
        // An empty UTF-16 string needs no conversion.
        if (units == 0)
            return Value("");
        std::vector<gunichar2> utf16(units);
        for (std::uint64_t index = 0; index < units; ++index)
            utf16[index] = static_cast<gunichar2>(bigEndian(position + index * 2, 2));
        glong written = 0;
        // The call returns null on ill-formed UTF-16, such as an unpaired surrogate. Its byte
        // count is used rather than the terminator, so NULs inside the text survive; the buffer is
        // freed with g_free.
        char* converted =
            g_utf16_to_utf8(utf16.data(), static_cast<glong>(units), nullptr, &written, nullptr);
        if (!converted)
            return propertyListReadError("a string is not valid UTF-16");
        std::string text(converted, static_cast<std::size_t>(written));
        g_free(converted);
        return Value(std::move(text));
    }

    ErrorOr<std::vector<std::uint64_t>> references(std::uint64_t position, std::uint64_t count)
    {
        // The first test bounds count so that count * m_referenceSize cannot overflow, and fits()
        // then keeps every reference inside the object area.
        if (count > m_objectAreaEnd / m_referenceSize || !fits(position, count * m_referenceSize))
            return propertyListReadError("a container runs past the end");
        std::vector<std::uint64_t> result(count);
        for (std::uint64_t index = 0; index < count; ++index)
            result[index] = bigEndian(position + index * m_referenceSize, m_referenceSize);
        return result;
    }

    ErrorOr<Value> array(std::uint8_t marker, std::uint64_t position, std::size_t depth)
    {
        std::uint64_t count = TRY(length(marker, position));
        // All references are read before any element; each element still goes through object(), so
        // caching, cycle and depth checks apply.
        std::vector<std::uint64_t> elements = TRY(references(position, count));
        Array result;
        result.reserve(elements.size());
        for (std::uint64_t element : elements)
            result.push_back(TRY(object(element, depth + 1)));
        return Value(std::move(result));
    }

    ErrorOr<Value> dictionary(std::uint8_t marker, std::uint64_t position, std::size_t depth)
    {
        std::uint64_t count = TRY(length(marker, position));
        // This guards count * 2 against overflow.
        if (count > std::numeric_limits<std::uint64_t>::max() / 2)
            return propertyListReadError("a dictionary runs past the end");
        // The first count references are keys and the next count are values. With count 3,
        // entries[0..2] are the keys and entries[3..5] their values.
        std::vector<std::uint64_t> entries = TRY(references(position, count * 2));
        Dictionary result;
        for (std::uint64_t index = 0; index < count; ++index) {
            Value key = TRY(object(entries[index], depth + 1));
            if (!key.isString())
                return propertyListReadError("a dictionary key is not a string");
            result.set(*key.asString(), TRY(object(entries[count + index], depth + 1)));
        }
        return Value(std::move(result));
    }

    std::string_view m_bytes;
    // Both sizes come from the trailer and are 1 to 8 bytes once read() has checked them.
    std::uint64_t m_offsetSize{0};
    std::uint64_t m_referenceSize{0};
    std::uint64_t m_offsetTable{0};
    std::uint64_t m_objectAreaEnd{0};
    // The total size of strings handed out again from the cache, checked in sharedObject().
    std::uint64_t m_copiedStringBytes{0};
    // Converted values indexed by object number, with m_state running in parallel; both are sized
    // by read().
    std::vector<Value> m_objects;
    std::vector<State> m_state;
};

} // namespace

ErrorOr<Value> parseBinaryPropertyList(std::string_view bytes)
{
    // A fresh reader for each call, so no state survives between parses.
    return BinaryPropertyListReader(bytes).read();
}

} // namespace platform

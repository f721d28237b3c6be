/*
 * Archives Values by key into a binary property list and reads them back. Encoding turns null,
 * points, sizes and rects into dictionaries tagged under classKey, recurses through arrays and
 * dictionaries, passes other values through unchanged, and refuses objects; decoding reverses this
 * according to the tag. KeyedArchiver collects top-level keys and keeps only the first encoding
 * error, which archivedData returns instead of data. KeyedUnarchiver::create checks the archiver
 * name, version and top-level shape before decoding, and its typed getters read from the decoded
 * top level.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

constexpr const char* archiverKey = "$archiver";
constexpr const char* archiverName = "KeyedArchive";
constexpr const char* versionKey = "$version";
// create refuses an archive whose $version is not exactly this value.
constexpr std::int64_t archiveVersion = 1;
constexpr const char* topKey = "$top";
// Values a property list cannot hold are stored as dictionaries tagged with this key. A dictionary of
// the caller's own that has the key is wrapped, so tags are never ambiguous.
constexpr const char* classKey = "$class";

Error readError(std::string detail)
{
    return Error(keyedArchiveErrorDomain, keyedArchiveReadCorruptCode,
                 "The archive could not be read: " + detail);
}

Error writeError(std::string detail)
{
    return Error(keyedArchiveErrorDomain, keyedArchiveWriteInvalidCode,
                 "The value could not be archived: " + detail);
}

// Bool, Integer and Double all report "number", because matchesType accepts any number for any of
// the three.
const char* typeName(Value::Type type)
{
    switch (type) {
    case Value::Type::Null:
        return "null";
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Double:
        return "number";
    case Value::Type::String:
        return "string";
    case Value::Type::Data:
        return "data";
    case Value::Type::Date:
        return "date";
    case Value::Type::Array:
        return "array";
    case Value::Type::Dictionary:
        return "dictionary";
    case Value::Type::Point:
        return "point";
    case Value::Type::Size:
        return "size";
    case Value::Type::Rect:
        return "rect";
    case Value::Type::Object:
        return "object";
    }
    return "unknown";
}

// Adds the class name under classKey to the given fields and returns them as a single dictionary
// value.
Value tagged(const char* className, Dictionary fields)
{
    fields.set(classKey, className);
    return fields;
}

ErrorOr<Value> encodeValue(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        // Null becomes a dictionary holding only its tag, {"$class": "Null"}.
        return tagged("Null", {});
    case Value::Type::Point: {
        Point point = *value.asPoint();
        return tagged("Point", {{"x", point.x}, {"y", point.y}});
    }
    case Value::Type::Size: {
        Size size = *value.asSize();
        return tagged("Size", {{"width", size.width}, {"height", size.height}});
    }
    case Value::Type::Rect: {
        Rect rect = *value.asRect();
        return tagged("Rect", {{"x", rect.origin.x},
                               {"y", rect.origin.y},
                               {"width", rect.size.width},
                               {"height", rect.size.height}});
    }
    case Value::Type::Object:
        // One object anywhere in the value fails the whole encoding; TRY passes the error up
        // through every enclosing array and dictionary.
        return writeError("objects of type " + value.asObject()->typeName + " cannot be archived");
    case Value::Type::Array: {
        Array encoded;
        encoded.reserve(value.asArray()->size());
        for (const Value& element : *value.asArray())
            encoded.push_back(TRY(encodeValue(element)));
        return Value(std::move(encoded));
    }
    case Value::Type::Dictionary: {
        Dictionary encoded;
        for (const auto& [key, element] : *value.asDictionary())
            encoded.set(key, TRY(encodeValue(element)));
        // A dictionary that has classKey among its own keys is wrapped after its elements are
        // encoded; for example {"$class": 1} becomes {"$class": "Dictionary", "entries":
        // {"$class": 1}}, so decoding does not take it for a tag.
        if (encoded.contains(classKey))
            return tagged("Dictionary", {{"entries", std::move(encoded)}});
        return Value(std::move(encoded));
    }
    default:
        // Strings, numbers, data and dates pass through unchanged.
        return value;
    }
}

ErrorOr<double> numberField(const Dictionary& fields, std::string_view key)
{
    const Value* field = fields.get(key);
    // Any number type is accepted and read as a double; a missing field or one that is not a
    // number fails the whole read.
    if (!field || !field->isNumber())
        return readError("a geometry value lacks its \"" + std::string(key) + "\" number");
    return field->doubleValue();
}

// Declared here because decodeTagged and decodeValue call each other.
ErrorOr<Value> decodeValue(const Value& value);

ErrorOr<Value> decodeTagged(const Dictionary& fields, const std::string& className)
{
    if (className == "Null")
        return Value();
    if (className == "Point")
        return Value(Point{TRY(numberField(fields, "x")), TRY(numberField(fields, "y"))});
    if (className == "Size")
        return Value(Size{TRY(numberField(fields, "width")), TRY(numberField(fields, "height"))});
    if (className == "Rect") {
        return Value(Rect{TRY(numberField(fields, "x")), TRY(numberField(fields, "y")),
                          TRY(numberField(fields, "width")), TRY(numberField(fields, "height"))});
    }
    // The entries dictionary is not checked for a tag itself, only its elements are decoded, so
    // its own classKey entry comes back as a plain value.
    if (className == "Dictionary") {
        const Value* entries = fields.get("entries");
        if (!entries || !entries->isDictionary())
            return readError("a wrapped dictionary lacks its entries");
        Dictionary decoded;
        for (const auto& [key, element] : *entries->asDictionary())
            decoded.set(key, TRY(decodeValue(element)));
        return Value(std::move(decoded));
    }
    // An unknown tag fails the read instead of returning the raw dictionary.
    return readError("unknown class \"" + className + "\"");
}

ErrorOr<Value> decodeValue(const Value& value)
{
    if (const Array* array = value.asArray()) {
        Array decoded;
        decoded.reserve(array->size());
        for (const Value& element : *array)
            decoded.push_back(TRY(decodeValue(element)));
        return Value(std::move(decoded));
    }
    const Dictionary* dictionary = value.asDictionary();
    if (!dictionary)
        return value;
    // Any dictionary with classKey is read as tagged, and its tag must be a string.
    if (const Value* className = dictionary->get(classKey)) {
        if (!className->isString())
            return readError("a class name is not a string");
        return decodeTagged(*dictionary, *className->asString());
    }
    Dictionary decoded;
    for (const auto& [key, element] : *dictionary)
        decoded.set(key, TRY(decodeValue(element)));
    return Value(std::move(decoded));
}

bool matchesType(const Value& value, Value::Type type)
{
    bool wantsNumber =
        type == Value::Type::Bool || type == Value::Type::Integer || type == Value::Type::Double;
    // For any numeric type any number matches, so an integer stored under a key read as a double
    // is accepted.
    return wantsNumber ? value.isNumber() : value.type() == type;
}

} // namespace

void KeyedArchiver::encode(std::string key, const Value& value)
{
    ErrorOr<Value> encoded = encodeValue(value);
    if (encoded.isError()) {
        // Only the first error is kept. Later keys that encode are still stored, but archivedData
        // returns that error.
        if (!m_error)
            m_error = encoded.releaseError();
        return;
    }
    m_top.set(std::move(key), encoded.releaseValue());
}

ErrorOr<Data> KeyedArchiver::archivedData() const
{
    if (m_error)
        return *m_error;
    // The top level is wrapped as any dictionary holding the tag key is, or reading would take it for
    // a tagged value.
    Value top = m_top.contains(classKey) ? tagged("Dictionary", {{"entries", m_top}}) : Value(m_top);
    // The root always holds the archiver name, the version and the top-level values, which create
    // checks in that order.
    Dictionary root{{archiverKey, archiverName}, {versionKey, archiveVersion}, {topKey, std::move(top)}};
    ErrorOr<Data> data = serializePropertyList(root, PropertyListFormat::Binary);
    if (data.isError())
        return writeError(data.error().localizedDescription());
    return data;
}

ErrorOr<KeyedUnarchiver> KeyedUnarchiver::create(const Data& archive)
{
    ErrorOr<Value> parsed = parsePropertyList(archive);
    if (parsed.isError())
        return readError(parsed.error().localizedDescription());
    const Dictionary* root = parsed->asDictionary();
    // The archiver name and the exact version must both match before anything is decoded.
    if (!root || root->valueForKey(archiverKey) != Value(archiverName))
        return readError("it is not a keyed archive");
    if (root->valueForKey(versionKey) != Value(archiveVersion))
        return readError("it has an unsupported version");
    const Value* top = root->get(topKey);
    // The raw top level must be a dictionary, tagged or not, before it is decoded.
    if (!top || !top->isDictionary())
        return readError("it has no top-level values");
    // The top level may itself be a tagged value, which need not decode to a dictionary.
    Value decoded = TRY(decodeValue(*top));
    if (!decoded.isDictionary())
        return readError("it has no top-level values");
    return KeyedUnarchiver(*decoded.asDictionary());
}

ErrorOr<Value> KeyedUnarchiver::decodeObjectOfType(std::string_view key, Value::Type type) const
{
    const Value* value = m_top.get(key);
    // A missing key gives a null Value, not an error.
    if (!value)
        return Value();
    if (!matchesType(*value, type)) {
        // For example: the value for "k" is a string, not a number.
        return readError("the value for \"" + std::string(key) + "\" is a " + typeName(value->type()) +
                         ", not a " + typeName(type));
    }
    return *value;
}

const Value* KeyedUnarchiver::number(std::string_view key) const
{
    const Value* value = m_top.get(key);
    // A value that is not a number is treated as missing.
    return value && value->isNumber() ? value : nullptr;
}

bool KeyedUnarchiver::decodeBool(std::string_view key) const
{
    const Value* value = number(key);
    // Missing or non-numeric values read as false; decodeInteger and decodeDouble below likewise
    // give 0.
    return value && value->boolValue();
}

std::int64_t KeyedUnarchiver::decodeInteger(std::string_view key) const
{
    const Value* value = number(key);
    return value ? value->integerValue() : 0;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) const
{
    const Value* value = number(key);
    return value ? value->doubleValue() : 0;
}

} // namespace platform

// Reading and writing the fields of the bridge's contract types (the code that
// tools/contract/generate_contract.py writes calls these). A field that is missing or of the
// wrong type throws DecodeError naming it, with the path from the params' top ("items[1].kind").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace corvexa {

// An empty answer is the object {}.
inline void to_json(nlohmann::json& out, const Done& /*done*/) {
    out = nlohmann::json::object();
}

}  // namespace corvexa

namespace corvexa::bridge::codec {

class DecodeError : public std::runtime_error {
  public:
    explicit DecodeError(std::string field)
        : std::runtime_error("invalid params: " + field), field_(std::move(field)) {}
    [[nodiscard]] const std::string& field() const { return field_; }

  private:
    std::string field_;
};

// Narrowings of a field's type.
struct OneOf {
    std::initializer_list<std::string_view> texts;
};
struct TextOrNumber {};

namespace detail {

// Declared first: lists and optionals of records read their items through each other.
template <class T>
void value_of(const nlohmann::json& in, std::optional<T>& out);
template <class T>
void value_of(const nlohmann::json& in, std::vector<T>& out);
template <class T>
requires std::is_class_v<T>
void value_of(const nlohmann::json& in, T& out);

inline std::string joined(std::string_view outer, const std::string& inner) {
    if (inner.empty()) {
        return std::string(outer);
    }
    return std::string(outer) + (inner.front() == '[' ? "" : ".") + inner;
}

// Runs `read` and names `outer` in front of the field a DecodeError names.
template <class Read>
void within(std::string_view outer, Read read) {
    try {
        read();
    } catch (const DecodeError& error) {
        throw DecodeError(joined(outer, error.field()));
    } catch (const nlohmann::json::exception&) {
        throw DecodeError(std::string(outer));
    }
}

inline void value_of(const nlohmann::json& in, std::string& out) {
    if (!in.is_string()) {
        throw DecodeError("");
    }
    out = in.get<std::string>();
}

inline void value_of(const nlohmann::json& in, bool& out) {
    if (!in.is_boolean()) {
        throw DecodeError("");
    }
    out = in.get<bool>();
}

inline void value_of(const nlohmann::json& in, std::int64_t& out) {
    if (!in.is_number_integer()) {
        throw DecodeError("");
    }
    out = in.get<std::int64_t>();
}

inline void value_of(const nlohmann::json& in, double& out) {
    if (!in.is_number()) {
        throw DecodeError("");
    }
    out = in.get<double>();
}

inline void value_of(const nlohmann::json& in, nlohmann::json& out) {
    out = in;
}

template <class T>
void value_of(const nlohmann::json& in, std::optional<T>& out) {
    if (in.is_null()) {
        out.reset();
        return;
    }
    T value{};
    value_of(in, value);
    out = std::move(value);
}

template <class T>
void value_of(const nlohmann::json& in, std::vector<T>& out) {
    if (!in.is_array()) {
        throw DecodeError("");
    }
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        T item{};
        within("[" + std::to_string(i) + "]", [&] { value_of(in[i], item); });
        out.push_back(std::move(item));
    }
}

// A record of the contract: its generated from_json reads the fields.
template <class T>
requires std::is_class_v<T>
void value_of(const nlohmann::json& in, T& out) {
    if (!in.is_object()) {
        throw DecodeError("");
    }
    from_json(in, out);
}

inline void check(const nlohmann::json& in, const OneOf& allowed) {
    if (in.is_null()) {
        return;
    }
    for (const std::string_view text : allowed.texts) {
        if (in.is_string() && in.get_ref<const std::string&>() == text) {
            return;
        }
    }
    throw DecodeError("");
}

inline void check(const nlohmann::json& in, const TextOrNumber& /*kind*/) {
    if (!in.is_string() && !in.is_number()) {
        throw DecodeError("");
    }
}

inline const nlohmann::json* find(const nlohmann::json& in, std::string_view name) {
    if (!in.is_object()) {
        return nullptr;
    }
    const auto found = in.find(name);
    return found == in.end() ? nullptr : &*found;
}

}  // namespace detail

// A field that must be present (null is present only where the type takes null).
template <class T, class... Checks>
void read(const nlohmann::json& in, std::string_view name, T& out, const Checks&... checks) {
    const nlohmann::json* field = detail::find(in, name);
    if (field == nullptr) {
        throw DecodeError(std::string(name));
    }
    detail::within(name, [&] {
        (detail::check(*field, checks), ...);
        detail::value_of(*field, out);
    });
}

// A field that may be absent (or null): then `out` stays empty.
template <class T, class... Checks>
void read_optional(const nlohmann::json& in, std::string_view name, T& out,
                   const Checks&... checks) {
    const nlohmann::json* field = detail::find(in, name);
    if (field == nullptr || field->is_null()) {
        out = T{};
        return;
    }
    detail::within(name, [&] {
        (detail::check(*field, checks), ...);
        detail::value_of(*field, out);
    });
}

template <class T>
void write(nlohmann::json& out, std::string_view name, const T& value) {
    out[std::string(name)] = value;
}

// A nullable field: null while it has no value.
template <class T>
void write(nlohmann::json& out, std::string_view name, const std::optional<T>& value) {
    out[std::string(name)] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A field that is left out while it has no value.
template <class T>
void write_optional(nlohmann::json& out, std::string_view name, const std::optional<T>& value) {
    if (value) {
        out[std::string(name)] = *value;
    }
}

inline void write_optional(nlohmann::json& out, std::string_view name,
                           const nlohmann::json& value) {
    if (!value.is_null()) {
        out[std::string(name)] = value;
    }
}

// Decodes a whole params object; nothing when it is fine, else the field at fault.
template <class Params>
[[nodiscard]] std::optional<std::string> decode(const nlohmann::json& in, Params& out) {
    try {
        from_json(in, out);
    } catch (const DecodeError& error) {
        return error.field().empty() ? std::string("params") : error.field();
    } catch (const nlohmann::json::exception&) {
        return std::string("params");
    }
    return std::nullopt;
}

// Params declared as any JSON are taken as they are.
[[nodiscard]] inline std::optional<std::string> decode(const nlohmann::json& in,
                                                       nlohmann::json& out) {
    out = in;
    return std::nullopt;
}

}  // namespace corvexa::bridge::codec

#!/usr/bin/env python3
"""Generates the bridge's typed code from the areas' contract files.

Each area declares its bridge methods once, in `core/<area>/<area>.contract.json` (the browser
host's development methods in `browser-host/dev.contract.json`). From those
files this program writes
  --cpp DIR   per area a C++ header (DIR/contract/<area>.h): the parameter, result and update
              structs, the declarations of their nlohmann-json conversions, one struct per method
              naming it, and the list of the area's method names; and a source file
              (DIR/contract/<area>.cpp) that defines the conversions, so that they are compiled
              once and not again in every file that registers one of the area's methods;
  --ts DIR    one TypeScript module per area (DIR/<area>.ts): the same types, the map of the
              area's methods and updates, and the typed wrappers the screens call; DIR/index.ts
              joins the areas' maps into `CoreMethods` and `CoreUpdates`.
Nothing it writes is kept in git: CMake runs it into the build tree, the UI's npm scripts (and
vite.config.ts) into ui/src/core/generated/.

A contract file:
  {
    "area": "keys",                       the file's area (C++ namespace corvexa::contract::keys)
    "devTools": false,                    true: registered by development tools only (corvexa-web)
    "types": {                            named records, usable in fields below
      "KeyStatus": {"doc": "...", "fields": {"hasKeys": "bool", "label?": "string"}}
    },
    "methods": {
      "keys.restoreBackup": {
        "doc": "what it does (copied into both languages)",
        "params": {"text": "string"},     fields, or the name of a type; {} when none
        "result": "KeyStatus",            fields, a type name, or {} for an empty answer
        "errors": ["invalid params: text"],   the failures it answers (documentation)
        "cppResult": "json"               optional: the C++ handler returns nlohmann::json it
                                          builds itself (records the domain code already shapes)
      }
    },
    "updates": {                          the area's `update` notifications, by their "type"
      "keys.reissueProgress": {"step": "int", "steps": "int"}
    }
  }

Field names are the JSON names; a trailing "?" marks a field that may be absent. Types:
  string, bool, int, number, json (any value), id (a text or a number),
  T[] (a list), T|null (a value or null), 'a'|'b' (one of these texts), or a type's name.
C++ member names are the JSON names in snake case, so renaming a field in the contract breaks
every handler that reads it.
"""

from __future__ import annotations

import argparse
import json
import re
import sys
from dataclasses import dataclass
from pathlib import Path

PRIMITIVES = {"string", "bool", "int", "number", "json", "id"}


class ContractError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Reading the contracts


@dataclass
class TypeRef:
    """A parsed type expression."""

    kind: str  # primitive name, "list", "named", "literals"
    item: "TypeRef | None" = None  # element of a list
    name: str = ""  # the named type
    literals: tuple[str, ...] = ()
    nullable: bool = False


@dataclass
class Field:
    json_name: str
    type: TypeRef
    optional: bool


@dataclass
class Record:
    name: str
    fields: list[Field]
    doc: str = ""


@dataclass
class Method:
    name: str  # "area.verb"
    doc: str
    params: Record | TypeRef
    result: Record | TypeRef | None  # None: an empty answer
    errors: list[str]
    cpp_json_result: bool


@dataclass
class Update:
    type: str
    record: Record
    doc: str


@dataclass
class Contract:
    area: str
    dev_tools: bool
    source: Path
    types: list[Record]
    methods: list[Method]
    updates: list[Update]


LITERAL = re.compile(r"^'([^'\\]*)'$")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
METHOD_NAME = re.compile(r"^[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)+$")


def parse_type(text: str, where: str) -> TypeRef:
    parts = [part.strip() for part in text.split("|")]
    nullable = "null" in parts
    parts = [part for part in parts if part != "null"]
    if not parts:
        raise ContractError(f"{where}: a type cannot be only null")
    literals = [LITERAL.match(part) for part in parts]
    if all(literals):
        return TypeRef("literals", literals=tuple(m.group(1) for m in literals), nullable=nullable)
    if len(parts) != 1:
        raise ContractError(f"{where}: unions other than texts or null are not supported: {text}")
    part = parts[0]
    if part.endswith("[]"):
        item = parse_type(part[:-2], where)
        return TypeRef("list", item=item, nullable=nullable)
    if part in PRIMITIVES:
        return TypeRef(part, nullable=nullable)
    if IDENTIFIER.match(part):
        return TypeRef("named", name=part, nullable=nullable)
    raise ContractError(f"{where}: unknown type {text!r}")


def parse_fields(fields: dict, where: str) -> list[Field]:
    if not isinstance(fields, dict):
        raise ContractError(f"{where}: fields must be an object")
    parsed = []
    for key, type_text in fields.items():
        optional = key.endswith("?")
        name = key[:-1] if optional else key
        if not IDENTIFIER.match(name):
            raise ContractError(f"{where}: bad field name {key!r}")
        if not isinstance(type_text, str):
            raise ContractError(f"{where}.{name}: a type is a text")
        parsed.append(Field(name, parse_type(type_text, f"{where}.{name}"), optional))
    return parsed


def parse_shape(value, where: str, record_name: str) -> Record | TypeRef:
    if isinstance(value, str):
        return parse_type(value, where)
    return Record(record_name, parse_fields(value, where))


def pascal(text: str) -> str:
    return "".join(part[:1].upper() + part[1:] for part in re.split(r"[._\-]", text) if part)


# JSON names that are C++ keywords get a trailing underscore as members ("public" -> public_).
CPP_KEYWORDS = {
    "auto", "bool", "break", "case", "catch", "char", "class", "const", "continue", "default",
    "delete", "do", "double", "else", "enum", "explicit", "export", "extern", "false", "float",
    "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new",
    "operator", "private", "protected", "public", "register", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
    "typedef", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while",
}


def snake(text: str) -> str:
    name = re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", text).lower()
    return name + "_" if name in CPP_KEYWORDS else name


def named_types(ref: "TypeRef") -> list[str]:
    if ref.kind == "list" and ref.item is not None:
        return named_types(ref.item)
    return [ref.name] if ref.kind == "named" else []


def in_dependency_order(types: list["Record"]) -> list["Record"]:
    """The types with each one after the types its fields name (C++ needs them declared first);
    otherwise in the contract's order."""
    by_name = {record.name: record for record in types}
    ordered: list[Record] = []
    placed: set[str] = set()

    def place(record: Record, visiting: set[str]) -> None:
        if record.name in placed or record.name in visiting:
            return
        visiting.add(record.name)
        for field in record.fields:
            for name in named_types(field.type):
                if name in by_name:
                    place(by_name[name], visiting)
        placed.add(record.name)
        ordered.append(record)

    for record in types:
        place(record, set())
    return ordered


def read_contract(path: Path) -> Contract:
    try:
        data = json.loads(path.read_text(encoding="utf-8"))
    except json.JSONDecodeError as error:
        raise ContractError(f"{path}: not JSON: {error}") from error
    area = data.get("area")
    if not isinstance(area, str) or not IDENTIFIER.match(area):
        raise ContractError(f"{path}: \"area\" must be a name")
    types = [
        Record(name, parse_fields(body.get("fields", {}), f"{path}:{name}"), body.get("doc", ""))
        for name, body in data.get("types", {}).items()
    ]
    types = in_dependency_order(types)
    methods = []
    for name, body in data.get("methods", {}).items():
        if not METHOD_NAME.match(name):
            raise ContractError(f"{path}: method name {name!r} is not \"area.verb\"")
        where = f"{path}:{name}"
        result = body.get("result", {})
        methods.append(
            Method(
                name=name,
                doc=body.get("doc", ""),
                params=parse_shape(body.get("params", {}), where + ".params", "Params"),
                result=None if result == {} else parse_shape(result, where + ".result", "Result"),
                errors=list(body.get("errors", [])),
                cpp_json_result=body.get("cppResult") == "json",
            )
        )
    updates = []
    for type_name, body in data.get("updates", {}).items():
        doc = body.pop("$doc", "") if isinstance(body, dict) else ""
        updates.append(
            Update(type_name, Record(pascal(type_name) + "Update", parse_fields(body, type_name)), doc)
        )
    contract = Contract(area, data.get("devTools") is True, path, types, methods, updates)
    check_names(contract)
    return contract


def check_names(contract: Contract) -> None:
    known = {record.name for record in contract.types}

    def check(ref: TypeRef, where: str) -> None:
        if ref.kind == "list":
            check(ref.item, where)
        elif ref.kind == "named" and ref.name not in known:
            raise ContractError(f"{contract.source}: {where} uses the undeclared type {ref.name}")

    def check_shape(shape, where: str) -> None:
        if isinstance(shape, TypeRef):
            check(shape, where)
        elif isinstance(shape, Record):
            for field in shape.fields:
                check(field.type, f"{where}.{field.json_name}")

    for record in contract.types:
        check_shape(record, record.name)
    for method in contract.methods:
        check_shape(method.params, method.name + ".params")
        check_shape(method.result, method.name + ".result")
    for update in contract.updates:
        check_shape(update.record, update.type)
    # Types, methods and updates share one namespace in both languages.
    generated = [pascal(m.name) for m in contract.methods] + [u.record.name for u in contract.updates]
    for name in known:
        if name in generated:
            raise ContractError(f"{contract.source}: the type {name} has the name of a method or an update")


# ---------------------------------------------------------------------------------------------
# C++


def cpp_type(ref: TypeRef, optional: bool = False) -> str:
    if ref.kind == "list":
        base = f"std::vector<{cpp_type(ref.item)}>"
    elif ref.kind == "named":
        base = ref.name
    elif ref.kind == "literals":
        base = "std::string"
    else:
        base = {
            "string": "std::string",
            "bool": "bool",
            "int": "std::int64_t",
            "number": "double",
            "json": "nlohmann::json",
            "id": "nlohmann::json",
        }[ref.kind]
    if (optional or ref.nullable) and ref.kind not in ("json", "id"):
        return f"std::optional<{base}>"
    return base


def cpp_checks(ref: TypeRef) -> str:
    """The extra argument that narrows what the decoder accepts."""
    if ref.kind == "literals":
        texts = ", ".join(json.dumps(text) for text in ref.literals)
        return f", codec::OneOf{{{{{texts}}}}}"
    if ref.kind == "id":
        return ", codec::TextOrNumber{}"
    return ""


def cpp_member_default(ref: TypeRef, optional: bool) -> str:
    if optional or ref.nullable:
        return "{}"
    return {"bool": "{false}", "int": "{0}", "number": "{0}"}.get(ref.kind, "{}")


def cpp_record(record: Record, indent: str, extra: str = "") -> list[str]:
    lines = []
    if record.doc:
        lines += [f"{indent}// {line}" for line in record.doc.splitlines()]
    lines.append(f"{indent}struct {record.name} {{")
    if extra:
        lines.append(f"{indent}    {extra}")
    for field in record.fields:
        member = cpp_type(field.type, field.optional)
        lines.append(
            f"{indent}    {member} {snake(field.json_name)}{cpp_member_default(field.type, field.optional)};"
        )
    lines.append(f"{indent}}};")
    return lines


def cpp_conversion_declarations(qualified: str) -> list[str]:
    return [
        f"void to_json(nlohmann::json& out, const {qualified}& value);",
        f"void from_json(const nlohmann::json& in, {qualified}& value);",
    ]


def cpp_conversions(record: Record, qualified: str, type_field: str | None = None) -> list[str]:
    lines = [f"void to_json(nlohmann::json& out, const {qualified}& value) {{"]
    lines.append("    out = nlohmann::json::object();")
    if not record.fields:
        lines.append("    (void)value;")
    if type_field:
        lines.append(f'    out["type"] = {json.dumps(type_field)};')
    for field in record.fields:
        member = f"value.{snake(field.json_name)}"
        helper = "codec::write_optional" if field.optional else "codec::write"
        lines.append(f'    {helper}(out, "{field.json_name}", {member});')
    lines.append("}")
    lines.append(f"void from_json(const nlohmann::json& in, {qualified}& value) {{")
    if not record.fields:
        lines.append("    (void)in;")
        lines.append("    (void)value;")
    for field in record.fields:
        member = f"value.{snake(field.json_name)}"
        helper = "codec::read_optional" if field.optional else "codec::read"
        lines.append(f'    {helper}(in, "{field.json_name}", {member}{cpp_checks(field.type)});')
    lines.append("}")
    return lines


def converted_records(contract: Contract) -> list[tuple[Record, str, str | None]]:
    """Every record with JSON conversions, its qualified C++ name and, for an update, its type."""
    records: list[tuple[Record, str, str | None]] = [(r, r.name, None) for r in contract.types]
    for method in contract.methods:
        struct = method_struct_name(method.name)
        if isinstance(method.params, Record):
            records.append((method.params, f"{struct}::Params", None))
        if isinstance(method.result, Record) and not method.cpp_json_result:
            records.append((method.result, f"{struct}::Result", None))
    records += [(u.record, u.record.name, u.type) for u in contract.updates]
    return records


def method_struct_name(name: str) -> str:
    return pascal(name)


def generate_cpp(contract: Contract) -> str:
    ns = f"corvexa::contract::{contract.area}"
    out = [
        f"// Generated from {contract.source.name} by tools/contract/generate_contract.py: do not edit.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "#include <optional>",
        "#include <string>",
        "#include <string_view>",
        "#include <vector>",
        "",
        "#include <nlohmann/json.hpp>",
        "",
        '#include "base/result.h"',
        '#include "bridge/contract_codec.h"',
        "",
        f"namespace {ns} {{",
        "",
        "namespace codec = corvexa::bridge::codec;",
        "",
    ]
    for record in contract.types:
        out += cpp_record(record, "")
        out += cpp_conversion_declarations(record.name)
        out.append("")
    for method in contract.methods:
        struct = method_struct_name(method.name)
        if method.doc:
            out += [f"// {line}" for line in method.doc.splitlines()]
        out.append(f"struct {struct} {{")
        out.append(f"    static constexpr std::string_view name = {json.dumps(method.name)};")
        if isinstance(method.params, Record):
            out += cpp_record(method.params, "    ")
        else:
            out.append(f"    using Params = {cpp_type(method.params)};")
        if method.cpp_json_result:
            out.append("    using Result = nlohmann::json;")
        elif method.result is None:
            out.append("    using Result = corvexa::Done;")
        elif isinstance(method.result, Record):
            out += cpp_record(method.result, "    ")
        else:
            out.append(f"    using Result = {cpp_type(method.result)};")
        out.append("};")
        if isinstance(method.params, Record):
            out += cpp_conversion_declarations(f"{struct}::Params")
        if isinstance(method.result, Record) and not method.cpp_json_result:
            out += cpp_conversion_declarations(f"{struct}::Result")
        out.append("")
    for update in contract.updates:
        if update.doc:
            out += [f"// {line}" for line in update.doc.splitlines()]
        out += cpp_record(
            update.record, "", f"static constexpr std::string_view type = {json.dumps(update.type)};"
        )
        out += cpp_conversion_declarations(update.record.name)
        out.append("")
    names = ", ".join(f"std::string_view{{{json.dumps(m.name)}}}" for m in contract.methods)
    out.append("// Whether only development tools register this area's methods.")
    out.append(f"inline constexpr bool kDevTools = {'true' if contract.dev_tools else 'false'};")
    out.append("")
    out.append("// Every method this area declares, in the contract's order.")
    out.append(f"inline constexpr std::array<std::string_view, {len(contract.methods)}> kMethodNames{{")
    out.append(f"    {names}}};" if names else "};")
    out.append("")
    out.append(f"}}  // namespace {ns}")
    out.append("")
    return "\n".join(out)


def generate_cpp_source(contract: Contract) -> str:
    ns = f"corvexa::contract::{contract.area}"
    out = [
        f"// Generated from {contract.source.name} by tools/contract/generate_contract.py: do not edit.",
        f"// The JSON conversions that contract/{contract.area}.h declares.",
        f'#include "contract/{contract.area}.h"',
        "",
        f"namespace {ns} {{",
        "",
    ]
    for record, qualified, type_field in converted_records(contract):
        out += cpp_conversions(record, qualified, type_field)
        out.append("")
    out.append(f"}}  // namespace {ns}")
    out.append("")
    return "\n".join(out)


def generate_cpp_index(contracts: list[Contract]) -> str:
    out = [
        "// Generated by tools/contract/generate_contract.py: do not edit.",
        "// Every area's contract, and the names of every declared bridge method.",
        "#pragma once",
        "",
        "#include <string_view>",
        "#include <vector>",
        "",
    ]
    out += [f'#include "contract/{c.area}.h"' for c in contracts]
    out += [
        "",
        "namespace corvexa::contract {",
        "",
        "// The methods every core registers, and those only development tools add.",
        "inline std::vector<std::string_view> all_method_names(bool dev_tools = false) {",
        "    std::vector<std::string_view> names;",
    ]
    for c in contracts:
        out.append(f"    if ({c.area}::kDevTools == dev_tools) {{")
        out.append(f"        names.insert(names.end(), {c.area}::kMethodNames.begin(), {c.area}::kMethodNames.end());")
        out.append("    }")
    out += ["    return names;", "}", "", "}  // namespace corvexa::contract", ""]
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# TypeScript


def ts_type(ref: TypeRef) -> str:
    if ref.kind == "list":
        item = ts_type(ref.item)
        base = f"({item})[]" if " " in item else f"{item}[]"
    elif ref.kind == "named":
        base = ref.name
    elif ref.kind == "literals":
        base = " | ".join(f"'{text}'" for text in ref.literals)
    else:
        base = {
            "string": "string",
            "bool": "boolean",
            "int": "number",
            "number": "number",
            "json": "unknown",
            "id": "string | number",
        }[ref.kind]
    return f"{base} | null" if ref.nullable else base


def ts_doc(doc: str, indent: str = "") -> list[str]:
    if not doc:
        return []
    lines = doc.splitlines()
    if len(lines) == 1:
        return [f"{indent}/** {lines[0]} */"]
    return [f"{indent}/**"] + [f"{indent} * {line}" for line in lines] + [f"{indent} */"]


def ts_interface(name: str, fields: list[Field], doc: str = "", extra: list[str] | None = None) -> list[str]:
    out = ts_doc(doc)
    out.append(f"export interface {name} {{")
    out += extra or []
    for field in fields:
        mark = "?" if field.optional else ""
        out.append(f"  {field.json_name}{mark}: {ts_type(field.type)};")
    out.append("}")
    return out


def ts_shape(shape, name: str) -> list[str]:
    if isinstance(shape, Record) and shape.fields:
        return ts_interface(name, shape.fields)
    if shape is None or isinstance(shape, Record):
        return [f"export type {name} = Record<string, never>;"]
    return [f"export type {name} = {ts_type(shape)};"]


def has_required(shape) -> bool:
    if isinstance(shape, Record):
        return any(not field.optional for field in shape.fields)
    return shape is not None


def generate_ts(contract: Contract) -> str:
    area_type = pascal(contract.area)
    out = [
        f"// Generated from {contract.source.name} by tools/contract/generate_contract.py: do not edit.",
        "/* eslint-disable */",
        "import { core, type CallOptions } from '../index';",
        "",
    ]
    for record in contract.types:
        out += ts_interface(record.name, record.fields, record.doc)
        out.append("")
    for method in contract.methods:
        base = pascal(method.name)
        out += ts_shape(method.params, f"{base}Params")
        out += ts_shape(method.result, f"{base}Result")
        out.append("")
    for update in contract.updates:
        out += ts_interface(
            update.record.name, update.record.fields, update.doc, [f"  type: '{update.type}';"]
        )
        out.append("")
    out.append(f"/** The bridge methods of the {contract.area} area, by name. */")
    out.append(f"export interface {area_type}Methods {{")
    for method in contract.methods:
        base = pascal(method.name)
        out.append(f"  '{method.name}': {{ params: {base}Params; result: {base}Result }};")
    out.append("}")
    out.append("")
    out.append(f"/** The updates of the {contract.area} area, by type. */")
    out.append(f"export interface {area_type}Updates {{")
    for update in contract.updates:
        out.append(f"  '{update.type}': {update.record.name};")
    out.append("}")
    out.append("")
    # One subscription function per update: onAuthCountdown(handler) -> stop.
    for update in contract.updates:
        out += ts_doc(update.doc + "\nReturns the function that stops the subscription." if update.doc else "")
        out.append(
            f"export const on{pascal(update.type)} = (handler: (update: {update.record.name}) => void): (() => void) =>"
        )
        out.append(f"  core.on('{update.type}', handler);")
        out.append("")
    # One wrapper object per method prefix: auth.sendCode(...), sessions.list(...).
    prefixes: dict[str, list[Method]] = {}
    for method in contract.methods:
        prefix, verb = method.name.rsplit(".", 1)
        prefixes.setdefault(prefix, []).append(method)
    for prefix, methods in prefixes.items():
        out.append(f"export const {prefix.replace('.', '_')} = {{")
        for method in methods:
            base = pascal(method.name)
            verb = method.name.rsplit(".", 1)[1]
            default = "" if has_required(method.params) else " = {}"
            doc = method.doc + ("\nErrors: " + "; ".join(method.errors) if method.errors else "")
            out += ts_doc(doc, "  ")
            out.append(
                f"  {verb}: (params: {base}Params{default}, options?: CallOptions): Promise<{base}Result> =>"
            )
            out.append(f"    core.call('{method.name}', params, options),")
        out.append("};")
        out.append("")
    return "\n".join(out)


def generate_ts_index(contracts: list[Contract]) -> str:
    out = [
        "// Generated by tools/contract/generate_contract.py: do not edit.",
        "// Every area's methods and updates: what core.call and core.on accept.",
    ]
    for c in contracts:
        area_type = pascal(c.area)
        out.append(f"import type {{ {area_type}Methods, {area_type}Updates }} from './{c.area}';")
    out.append("")
    methods = " & ".join(f"{pascal(c.area)}Methods" for c in contracts) or "Record<string, never>"
    updates = " & ".join(f"{pascal(c.area)}Updates" for c in contracts) or "Record<string, never>"
    out.append(f"export type CoreMethods = {methods};")
    out.append(f"export type CoreUpdates = {updates};")
    out.append("")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------


def write_if_changed(path: Path, text: str) -> None:
    """Leaves unchanged files alone, so that nothing that includes them rebuilds."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def find_contracts(root: Path) -> list[Path]:
    return sorted([*root.glob("core/**/*.contract.json"), *root.glob("browser-host/*.contract.json")])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2],
                        help="the repository (its core/**/*.contract.json and browser-host/*.contract.json are read)")
    parser.add_argument("--cpp", type=Path, help="folder for the C++ headers and sources")
    parser.add_argument("--ts", type=Path, help="folder for the TypeScript modules")
    args = parser.parse_args()
    try:
        contracts = [read_contract(path) for path in find_contracts(args.root)]
        areas = [c.area for c in contracts]
        if len(set(areas)) != len(areas):
            raise ContractError(f"two contracts name the same area: {areas}")
        seen: dict[str, str] = {}
        for c in contracts:
            for m in c.methods:
                if m.name in seen:
                    raise ContractError(f"{m.name} is declared by {seen[m.name]} and {c.area}")
                seen[m.name] = c.area
    except ContractError as error:
        print(f"contract error: {error}", file=sys.stderr)
        return 1
    if args.cpp:
        for c in contracts:
            write_if_changed(args.cpp / "contract" / f"{c.area}.h", generate_cpp(c))
            write_if_changed(args.cpp / "contract" / f"{c.area}.cpp", generate_cpp_source(c))
        write_if_changed(args.cpp / "contract" / "all.h", generate_cpp_index(contracts))
    if args.ts:
        for c in contracts:
            write_if_changed(args.ts / f"{c.area}.ts", generate_ts(c))
        write_if_changed(args.ts / "index.ts", generate_ts_index(contracts))
    return 0


if __name__ == "__main__":
    sys.exit(main())

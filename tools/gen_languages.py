#!/usr/bin/python3
"""Generates the two language tables of the font-data library (tessaron/support/LanguageTables.cpp).

  languages        OpenType language-system tags with their ISO 639 codes, in tag order
  language_script  ISO 639 codes with the scripts the languages are written in, main scripts first

Sources on a Debian machine, read through the C libraries: the OpenType language-system tag table
compiled into HarfBuzz (libharfbuzz), the Unicode CLDR language data and English language names
carried by ICU (libicuuc), and the ISO 639-3 code list of the iso-codes package.
Run with Debian's Python:  /usr/bin/python3 tools/gen_languages.py
"""

import collections
import ctypes
import glob
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
V = ctypes.c_void_p
IP = ctypes.POINTER(ctypes.c_int)

hb = ctypes.CDLL("libharfbuzz.so.0")
hb.hb_language_from_string.restype = V
hb.hb_language_from_string.argtypes = [ctypes.c_char_p, ctypes.c_int]
hb.hb_language_to_string.restype = ctypes.c_char_p
hb.hb_language_to_string.argtypes = [V]
hb.hb_ot_tag_to_language.restype = V
hb.hb_ot_tag_to_language.argtypes = [ctypes.c_uint32]
hb.hb_ot_tags_from_script_and_language.argtypes = [
    ctypes.c_uint32, V, ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint32),
    ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint32)]

icu_path = sorted(glob.glob("/usr/lib/x86_64-linux-gnu/libicuuc.so.*"))[0]
icu = ctypes.CDLL(icu_path)
ICU_SUFFIX = "_" + icu_path.rsplit(".so.", 1)[1].split(".")[0]


def icu_fn(name, restype, argtypes):
    f = getattr(icu, name + ICU_SUFFIX)
    f.restype = restype
    f.argtypes = argtypes
    return f


ures_openDirect = icu_fn("ures_openDirect", V, [ctypes.c_char_p, ctypes.c_char_p, IP])
ures_getByKey = icu_fn("ures_getByKey", V, [V, ctypes.c_char_p, V, IP])
ures_getByIndex = icu_fn("ures_getByIndex", V, [V, ctypes.c_int, V, IP])
ures_getSize = icu_fn("ures_getSize", ctypes.c_int, [V])
ures_getKey = icu_fn("ures_getKey", ctypes.c_char_p, [V])
ures_getType = icu_fn("ures_getType", ctypes.c_int, [V])
ures_getString = icu_fn("ures_getString", V, [V, IP, IP])
uloc_getDisplayName = icu_fn("uloc_getDisplayName", ctypes.c_int,
                             [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int, IP])
URES_STRING, URES_ARRAY = 0, 8


def tag_value(tag):
    return int.from_bytes(tag.ljust(4).encode("latin-1"), "big")


def tag_text(value):
    return value.to_bytes(4, "big").decode("latin-1").rstrip()


def language_of_tag(tag):
    return hb.hb_language_to_string(hb.hb_ot_tag_to_language(tag_value(tag))).decode()


def tags_of_language(code):
    lang = hb.hb_language_from_string(code.encode(), -1)
    scripts = ctypes.c_uint(0)
    count = ctypes.c_uint(16)
    out = (ctypes.c_uint32 * 16)()
    hb.hb_ot_tags_from_script_and_language(0, lang, ctypes.byref(scripts), None, ctypes.byref(count), out)
    return [tag_text(out[i]) for i in range(count.value)]


def iso_names():
    names = {}
    for part, key in (("iso_639-5.json", "639-5"), ("iso_639-2.json", "639-2"), ("iso_639-3.json", "639-3")):
        path = "/usr/share/iso-codes/json/" + part
        if not os.path.exists(path):
            continue
        for e in json.load(open(path, encoding="utf-8"))[key]:
            for k in ("alpha_3", "alpha_2"):
                if k in e:
                    names[e[k]] = e["name"].split(";")[0].strip()
    return names


ISO_NAMES = iso_names()
# The two registered tags that name a transcription rather than a language.
SPECIAL_NAMES = {"und-fonipa": "Phonetic transcription, IPA conventions",
                 "und-fonnapa": "Phonetic transcription, Americanist conventions"}


def language_name(code):
    """English name: ICU's (CLDR), else the ISO 639 lists'."""
    if code in SPECIAL_NAMES:
        return SPECIAL_NAMES[code]
    name = icu_english_name(code)
    if name and name != code:
        return name
    return ISO_NAMES.get(code.split("-")[0])


def icu_english_name(code):
    buffer = ctypes.create_string_buffer(512)
    err = ctypes.c_int(0)
    n = uloc_getDisplayName(code.encode(), b"en", buffer, 256, ctypes.byref(err))
    if err.value > 0 or n <= 0:
        return None
    return buffer.raw[:n * 2].decode("utf-16-le")


def res_strings(res):
    err = ctypes.c_int(0)
    length = ctypes.c_int(0)
    if ures_getType(res) == URES_STRING:
        p = ures_getString(res, ctypes.byref(length), ctypes.byref(err))
        return [ctypes.string_at(p, length.value * 2).decode("utf-16-le")]
    result = []
    for i in range(ures_getSize(res)):
        err = ctypes.c_int(0)
        result += res_strings(ures_getByIndex(res, i, None, ctypes.byref(err)))
    return result


def registered_tags(iso):
    # Every tag that some language maps to, kept when HarfBuzz maps it back to a language of its
    # own table (tags it made up for unknown languages come back as private-use languages).
    inputs = [e["alpha_3"] for e in iso] + [e["alpha_2"] for e in iso if "alpha_2" in e]
    inputs += ["und-fonipa", "und-fonnapa", "zh-Hans", "zh-Hant", "zh-HK", "zh-MO", "zh-TW", "zh-Latn-pinyin",
               "ro-MD", "sr-Latn", "sr-Cyrl"]
    candidates = set()
    for code in inputs:
        candidates.update(tags_of_language(code))
    return sorted(t for t in candidates if "x-hbot" not in language_of_tag(t))


def build_languages():
    iso = json.load(open("/usr/share/iso-codes/json/iso_639-3.json", encoding="utf-8"))["639-3"]
    codes_by_tag = collections.defaultdict(list)
    for e in iso:
        for tag in tags_of_language(e["alpha_3"]):
            codes_by_tag[tag].append(e["alpha_3"])
    rows = []
    for tag in registered_tags(iso):
        language = language_of_tag(tag)
        primary = language.split("-")[0]
        codes = sorted(set(codes_by_tag.get(tag, [])))
        if len(primary) == 3 and primary in codes:
            codes.remove(primary)
            codes.insert(0, primary)
        if not codes and primary != "und":
            codes = [primary]
        name = language_name(language) or tag
        rows.append((name, tag, ", ".join(codes)))
    return rows


def build_language_script():
    err = ctypes.c_int(0)
    root = ures_openDirect(None, b"supplementalData", ctypes.byref(err))
    data = ures_getByKey(root, b"languageData", None, ctypes.byref(err))
    assert err.value <= 0, err.value
    rows = []
    for i in range(ures_getSize(data)):
        err = ctypes.c_int(0)
        entry = ures_getByIndex(data, i, None, ctypes.byref(err))
        code = ures_getKey(entry).decode()
        scripts = []
        for part in (b"primary", b"secondary"):
            err = ctypes.c_int(0)
            sub = ures_getByKey(entry, part, None, ctypes.byref(err))
            if err.value > 0:
                continue
            err = ctypes.c_int(0)
            s = ures_getByKey(sub, b"scripts", None, ctypes.byref(err))
            if err.value > 0:
                continue
            scripts += [x for x in res_strings(s) if x not in scripts]
        name = language_name(code)
        if not scripts or not name:
            continue
        rows += [(code, name, script) for script in scripts]
    rows.sort(key=lambda r: r[0].encode())
    return rows


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    languages = build_languages()
    language_script = build_language_script()
    out = ["// Generated by tools/gen_languages.py from HarfBuzz's OpenType language tags and ICU's CLDR",
           "// language data; do not edit.",
           '#include "tessaron/support/Languages.h"', "", "namespace ts {", "",
           "const LanguageRow languages[] = {"]
    out += ["    {%s, %s, %s}," % (c_string(a), c_string(b), c_string(c)) for a, b, c in languages]
    out += ["};", "const int languagesCount = int(sizeof(languages) / sizeof(languages[0]));", "",
            "const LanguageRow language_script[] = {"]
    out += ["    {%s, %s, %s}," % (c_string(a), c_string(b), c_string(c)) for a, b, c in language_script]
    out += ["};", "const int languageScriptCount = int(sizeof(language_script) / sizeof(language_script[0]));",
            "", "} // namespace ts"]
    with open(os.path.join(ROOT, "tessaron", "support", "LanguageTables.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print("languages: %d rows, language_script: %d rows" % (len(languages), len(language_script)))


if __name__ == "__main__":
    main()

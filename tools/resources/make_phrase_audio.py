#!/usr/bin/env python3
"""Speaks every phrase of the phrase file into one mp3 per phrase, for the app bundle.

Each phrase becomes "<category name lower-cased><1-based position>.mp3" in the output folder, the
name the phrase screens ask the bundle for. espeak-ng's Mandarin voice speaks the phrase's own
pinyin in tone-numbered form (see pinyin.py), so the recording says exactly what the learner reads;
the voice's reading of characters gets many of them wrong (银行 as "yínxíng") and, in the plain
"cmn" voice of espeak-ng 1.51, comes out as English tone numbers. lame encodes the result.

Results are kept in a cache outside the build tree, keyed by a hash of the spoken text, the voice
settings and the tool versions, so a fresh build tree (or a fresh clone on the same machine) only
speaks the phrases that changed.

A missing tool is not an error for the build: the app treats a missing recording like one that
won't open, so we say clearly what is missing and leave the bundle without audio.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The build runs these tools from the source tree: leave no bytecode cache there.
sys.dont_write_bytecode = True
import pinyin  # noqa: E402

VOICE = "cmn-latn-pinyin"
# A little slower than espeak-ng's default of 175 words per minute: these are phrases for learners.
SPEED = "150"
LAME_OPTIONS = ["--silent", "-m", "m", "-b", "48"]
PREFIX = "resources:"


def log(message):
    print(f"{PREFIX} {message}", flush=True)


def default_cache_dir():
    configured = os.environ.get("TPC_AUDIO_CACHE")
    if configured:
        return configured
    home = os.path.expanduser("~")
    return os.path.join(home, ".cache", "tonalPhraseCompanion-build", "audio")


def tool_version(command):
    try:
        result = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError:
        return "unknown"
    lines = (result.stdout or result.stderr).strip().splitlines()
    return lines[0] if lines else "unknown"


def is_safe_file_name(name):
    """A file name made from the phrase file must stay inside the audio folder."""
    if not name or name.startswith("."):
        return False
    return not any(character in name for character in ("/", "\\", "\0"))


def phrase_jobs(phrase_file):
    """Returns {file name: text to speak} for every phrase that has a usable name and pinyin."""
    with open(phrase_file, encoding="utf-8") as stream:
        root = json.load(stream)
    if not isinstance(root, dict):
        raise ValueError("the phrase file's root is not an object")

    jobs = {}
    for category, entries in root.items():
        if not isinstance(entries, list):
            log(f"skipping category {category!r}: its value is not an array")
            continue
        for index, entry in enumerate(entries):
            # The app names the sound "<Category><n>" with the first letter capitalised, then
            # lower-cases the whole name; lower-casing the key gives the same file name.
            name = f"{category.lower()}{index + 1}.mp3"
            if not is_safe_file_name(name):
                log(f"skipping {name!r}: not a plain file name")
                continue
            entry = entry if isinstance(entry, dict) else {}
            pronunciation = entry.get("Pronunciation")
            chinese = entry.get("Chinese")
            if not isinstance(pronunciation, str) or not pronunciation.strip():
                log(f"skipping {name!r}: the phrase has no pronunciation")
                continue
            try:
                jobs[name] = pinyin.spoken_form(pronunciation, chinese if isinstance(chinese, str) else "")
            except pinyin.PinyinError as error:
                log(f"skipping {name!r}: {error}")
    return jobs


def cache_key(text, versions):
    material = "\n".join([f"voice={VOICE}", f"speed={SPEED}", f"lame={' '.join(LAME_OPTIONS)}",
                          *versions, f"text={text}"])
    return hashlib.sha256(material.encode("utf-8")).hexdigest()


def speak(text, mp3_path, work_dir):
    """Speaks text into mp3_path (written atomically). Returns an error message or None."""
    with tempfile.TemporaryDirectory(dir=work_dir) as scratch:
        wav_path = os.path.join(scratch, "phrase.wav")
        partial_path = os.path.join(scratch, "phrase.mp3")
        # The text goes in on standard input, never on a command line.
        spoken = subprocess.run(["espeak-ng", "-v", VOICE, "-s", SPEED, "-w", wav_path, "--stdin"],
                                input=text.encode("utf-8"), capture_output=True, check=False)
        if spoken.returncode != 0 or not os.path.exists(wav_path):
            return f"espeak-ng failed: {spoken.stderr.decode(errors='replace').strip()}"
        encoded = subprocess.run(["lame", *LAME_OPTIONS, wav_path, partial_path], capture_output=True, check=False)
        if encoded.returncode != 0 or not os.path.exists(partial_path):
            return f"lame failed: {encoded.stderr.decode(errors='replace').strip()}"
        os.replace(partial_path, mp3_path)
    return None


def produce(name, text, output_dir, cache_dir, versions):
    """Puts one phrase's mp3 into the output folder, from the cache when it is there.

    Returns (name, error message or None, whether it was spoken anew)."""
    target = os.path.join(output_dir, name)
    cached = os.path.join(cache_dir, cache_key(text, versions) + ".mp3") if cache_dir else None
    if cached and os.path.exists(cached):
        shutil.copyfile(cached, target)
        return name, None, False
    error = speak(text, cached or target, cache_dir or output_dir)
    if error:
        return name, error, True
    if cached:
        shutil.copyfile(cached, target)
    return name, None, True


def usable_cache_dir(path):
    try:
        os.makedirs(path, exist_ok=True)
        probe = tempfile.NamedTemporaryFile(dir=path, delete=True)
        probe.close()
        return path
    except OSError as error:
        log(f"audio cache {path} is not writable ({error}); speaking every phrase without a cache")
        return None


def remove_stale_files(output_dir, wanted):
    for existing in os.listdir(output_dir):
        if existing.endswith(".mp3") and existing not in wanted:
            os.remove(os.path.join(output_dir, existing))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--phrases", required=True, help="the phrase file (data.json)")
    parser.add_argument("--output-dir", required=True, help="the bundle's audio folder")
    parser.add_argument("--stamp", required=True, help="file touched when the folder is up to date")
    parser.add_argument("--cache-dir", default=default_cache_dir(),
                        help="where spoken phrases are kept between builds (default: $TPC_AUDIO_CACHE or "
                             "~/.cache/tonalPhraseCompanion-build/audio)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    arguments = parser.parse_args()

    os.makedirs(arguments.output_dir, exist_ok=True)
    try:
        jobs = phrase_jobs(arguments.phrases)
    except (OSError, ValueError) as error:
        log(f"cannot read the phrase file {arguments.phrases}: {error}")
        return 1

    missing = [tool for tool in ("espeak-ng", "lame") if shutil.which(tool) is None]
    if missing:
        log(f"{' and '.join(missing)} not found: the app is built WITHOUT phrase audio. "
            "Install the Debian packages espeak-ng and lame (scripts/setup does) and build again.")
        remove_stale_files(arguments.output_dir, set())
        # No stamp: the next build looks again, so installing the tools is enough to get the audio.
        if os.path.exists(arguments.stamp):
            os.remove(arguments.stamp)
        return 0

    versions = [f"espeak-ng={tool_version(['espeak-ng', '--version'])}",
                f"lame-version={tool_version(['lame', '--version'])}"]
    cache_dir = usable_cache_dir(arguments.cache_dir)
    remove_stale_files(arguments.output_dir, set(jobs))

    failures = 0
    spoken = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        futures = [pool.submit(produce, name, text, arguments.output_dir, cache_dir, versions)
                   for name, text in jobs.items()]
        for future in concurrent.futures.as_completed(futures):
            name, error, fresh = future.result()
            if error:
                failures += 1
                log(f"{name}: {error}")
            elif fresh:
                spoken += 1

    log(f"phrase audio: {len(jobs) - failures} files ({spoken} spoken, {len(jobs) - failures - spoken} from the "
        f"cache), {failures} failed")
    if failures:
        log("phrases that failed have no recording; the app plays nothing for them")
    touch(arguments.stamp)
    return 0


def touch(path):
    with open(path, "w", encoding="utf-8") as stream:
        stream.write("")


if __name__ == "__main__":
    sys.exit(main())

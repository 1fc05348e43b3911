// The archive path of an update, which must stream through the file and never hold the archive in
// memory: the strict validation with extraction of a 256 MiB executable, stored and deflated, and the
// digest of the staged file. "peak MiB" is how far the process's peak resident memory rose during the
// timed runs. Also the pass that checks a manifest against the limits of JUCE's JSON parser beside
// juce::JSON::parse alone, on a 1 MiB manifest of platform entries and on one of numbers.

#include "updater/Staging.h"
#include "updater/UpdateArchive.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace kestrovane
{
namespace
{
constexpr juce::int64 executableSize = 256 * 1024 * 1024;

void put16 (juce::OutputStream& out, int value)
{
    out.writeShort ((short) value);
}

void put32 (juce::OutputStream& out, juce::uint32 value)
{
    out.writeInt ((int) value);
}

// Fills a block with bytes that deflate about four to one, as program code does.
void fill (std::vector<char>& block, juce::int64 start)
{
    juce::Random random (start);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (char) (i % 7 == 0 ? random.nextInt (256) : "mov eax, ebx\n"[(start + (juce::int64) i) % 13]);
}

// Writes a valid update archive piece by piece, with a data descriptor so that the sizes can follow the data.
juce::File writeArchive (bool deflate)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (deflate ? "bench-deflated.zip" : "bench-stored.zip");
    file.deleteFile();
    juce::FileOutputStream out (file);
    const std::string name = "Kestrovane.exe";
    const auto method = deflate ? 8 : 0;
    put32 (out, 0x04034b50);
    put16 (out, 20);
    put16 (out, 0x0008);
    put16 (out, method);
    put32 (out, 0x00210000);
    for (int i = 0; i < 3; ++i)
        put32 (out, 0);
    put16 (out, (int) name.size());
    put16 (out, 0);
    out.write (name.data(), name.size());

    z_stream stream {};
    deflateInit2 (&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<char> block (1 << 20), packed (1 << 21);
    auto crc = crc32 (0L, Z_NULL, 0);
    juce::int64 compressed = 0;
    for (juce::int64 done = 0; done < executableSize; done += (juce::int64) block.size())
    {
        fill (block, done);
        crc = crc32 (crc, reinterpret_cast<const Bytef*> (block.data()), (uInt) block.size());
        if (!deflate)
        {
            out.write (block.data(), block.size());
            compressed += (juce::int64) block.size();
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*> (block.data());
        stream.avail_in = (uInt) block.size();
        const auto last = done + (juce::int64) block.size() >= executableSize;
        do
        {
            stream.next_out = reinterpret_cast<Bytef*> (packed.data());
            stream.avail_out = (uInt) packed.size();
            ::deflate (&stream, last ? Z_FINISH : Z_NO_FLUSH);
            const auto produced = packed.size() - stream.avail_out;
            out.write (packed.data(), produced);
            compressed += (juce::int64) produced;
        } while (stream.avail_out == 0);
    }
    deflateEnd (&stream);

    put32 (out, 0x08074b50);
    put32 (out, (juce::uint32) crc);
    put32 (out, (juce::uint32) compressed);
    put32 (out, (juce::uint32) executableSize);

    const auto directory = (juce::uint32) out.getPosition();
    put32 (out, 0x02014b50);
    put16 (out, 0x031E);
    put16 (out, 20);
    put16 (out, 0x0008);
    put16 (out, method);
    put32 (out, 0x00210000);
    put32 (out, (juce::uint32) crc);
    put32 (out, (juce::uint32) compressed);
    put32 (out, (juce::uint32) executableSize);
    put16 (out, (int) name.size());
    for (int i = 0; i < 4; ++i)
        put16 (out, 0);
    put32 (out, 0100755u << 16);
    put32 (out, 0);
    out.write (name.data(), name.size());
    const auto directorySize = (juce::uint32) out.getPosition() - directory;

    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, 1);
    put16 (out, 1);
    put32 (out, directorySize);
    put32 (out, directory);
    put16 (out, 0);
    out.flush();
    return file;
}

double statusMiB (const char* field)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf (field, false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getDoubleValue() / 1024.0;
}

// Restarts the kernel's count of peak resident memory from what is resident now.
void resetPeak()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}

void BM_ValidateAndExtract (benchmark::State& state)
{
    const auto deflate = state.range (0) != 0;
    const auto archive = writeArchive (deflate);
    const auto executable = archive.getSiblingFile ("bench-Kestrovane.exe");
    Work work;
    const auto before = statusMiB ("VmRSS:");
    resetPeak();
    for (auto _ : state)
    {
        executable.deleteFile();
        const auto validated = validateUpdateZip (archive, work);
        extractUpdateExecutable (validated, executable, work);
    }
    state.counters["peak MiB"] = statusMiB ("VmHWM:") - before;
    state.SetBytesProcessed (state.iterations() * executableSize);
    state.SetLabel (deflate ? "deflated" : "stored");
    executable.deleteFile();
    archive.deleteFile();
}
BENCHMARK (BM_ValidateAndExtract)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);

// An archive of the same length whose end record says the central directory is the whole file before it:
// the placement adds up, and JUCE's reader would load all of it.
juce::File writeWholeFileDirectory()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-claiming.zip");
    file.deleteFile();
    const auto before = (juce::uint32) executableSize;
    {
        juce::FileOutputStream out (file);
        std::vector<char> block (1 << 20);
        for (juce::int64 done = 0; done < before; done += (juce::int64) block.size())
        {
            fill (block, done);
            out.write (block.data(), (size_t) juce::jmin<juce::int64> ((juce::int64) block.size(), before - done));
        }
        put32 (out, 0x06054b50);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 1);
        put16 (out, 1);
        put32 (out, before);
        put32 (out, 0);
        put16 (out, 0);
    }
    return file;
}

// Validation alone, refused or not: the valid stored archive beside the crafted one.
void BM_ValidateDirectoryClaimingTheWholeFile (benchmark::State& state)
{
    const auto crafted = state.range (0) != 0;
    const auto archive = crafted ? writeWholeFileDirectory() : writeArchive (false);
    Work work;
    const auto before = statusMiB ("VmRSS:");
    resetPeak();
    for (auto _ : state)
    {
        try
        {
            benchmark::DoNotOptimize (validateUpdateZip (archive, work));
        }
        catch (const Failure&)
        {}
    }
    state.counters["peak MiB"] = statusMiB ("VmHWM:") - before;
    state.SetLabel (crafted ? "directory claiming the whole file" : "valid archive of the same length");
    archive.deleteFile();
}
BENCHMARK (BM_ValidateDirectoryClaimingTheWholeFile)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);

void BM_DigestOfStagedFile (benchmark::State& state)
{
    const auto archive = writeArchive (false);
    const auto before = statusMiB ("VmRSS:");
    resetPeak();
    for (auto _ : state)
        benchmark::DoNotOptimize (sha256OfFile (archive));
    state.counters["peak MiB"] = statusMiB ("VmHWM:") - before;
    state.SetBytesProcessed (state.iterations() * archive.getSize());
    archive.deleteFile();
}
BENCHMARK (BM_DigestOfStagedFile)->Unit (benchmark::kMillisecond)->Iterations (3);

juce::String largeManifest()
{
    juce::String entries;
    for (int i = 0; entries.length() < 1024 * 1024; ++i)
        entries << (i == 0 ? "" : ",") << "\"p" << i << "\": { \"version\": \"1.2." << i
                << "\", \"url\": \"https://example.com/[" << i << "].zip\", \"formats\": [\"a\", \"b\"] }";
    return "{ \"product\": \"kestrovane\", \"platforms\": { " + entries + " } }";
}

// A megabyte of numbers JUCE's parser reads: integers of 17 digits and fractions with exponents, where the
// limits follow each digit.
juce::String numbersManifest()
{
    juce::MemoryOutputStream out;
    out << "{ \"product\": \"kestrovane\", \"n\": [0";
    for (int i = 0; out.getDataSize() < 1024 * 1024; ++i)
        out << ", 17344800000000" << (100 + i % 900) << ", 3.1415926535" << i << "e-12";
    out << "] }";
    return out.toString();
}

void BM_ManifestJson (benchmark::State& state)
{
    const auto numbers = state.range (1) != 0;
    const auto text = numbers ? numbersManifest() : largeManifest();
    const auto counted = state.range (0) != 0;
    for (auto _ : state)
    {
        if (counted)
            benchmark::DoNotOptimize (orv::isWithinJsonParserLimits (text));
        else
            benchmark::DoNotOptimize (juce::JSON::parse (text));
    }
    state.SetBytesProcessed (state.iterations() * text.getNumBytesAsUTF8());
    state.SetLabel (std::string (counted ? "the parser's limits checked alone" : "juce::JSON::parse alone") +
                    (numbers ? ", numbers" : ""));
}
BENCHMARK (BM_ManifestJson)
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 })
    ->Unit (benchmark::kMillisecond);
} // namespace
} // namespace kestrovane

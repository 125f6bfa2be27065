/*
 * Reads the calibration groups listed in the main window into a library and picks the group that
 * best fits a light frame. readLibrary reads each listed group file: it takes temperature, bin and
 * exposure from the group name's fields, counts frames, dates the master files, and reads a flat
 * header for filter and colour. matchGroup narrows the library step by step by type, bin,
 * temperature, filter, colour and exposure. It either names the first step that left no group, or
 * ranks the remaining groups and explains its choice. Candidates are indices into the library
 * vector, and every step keeps their order.
 */
#include "groups/CalibrationLibrary.h"

#include "engine/fits/BayerPattern.h"
#include "engine/fits/FitsFile.h"
#include "forms/MainWindow.h"
#include "groups/FrameKind.h"
#include "groups/GroupFile.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

void readBinMode(LibraryGroup &group) {
    // Accepts one number, or two joined by x or X, with spaces allowed anywhere: "2" gives 2 by 2
    // and " 3 X 1 " gives 3 by 1. Any other text leaves the bin fields as they were.
    static const QRegularExpression kBin(QStringLiteral("^\\s*(\\d+)\\s*(?:[xX]\\s*(\\d+))?\\s*$"));
    const QRegularExpressionMatch match = kBin.match(group.binText);
    if (!match.hasMatch())
        return;
    group.xbin = match.captured(1).toInt();
    group.ybin = match.captured(2).isEmpty() ? group.xbin : match.captured(2).toInt();
}

// What a flat's header says of its group. A header that cannot be read says nothing.
struct FlatFacts {
    QString filter;
    std::optional<bool> colour; // a raw colour mosaic
};

FlatFacts flatFactsOf(const QString &path) {
    // A missing file, like an unreadable one, gives an empty filter and an unknown colour, not
    // monochrome.
    if (!QFileInfo(path).isFile())
        return {};
    try {
        const engine::FitsImageReader reader(enginePath(path));
        // Once the header is read, the colour is always known: true when a Bayer pattern is found,
        // false otherwise.
        return {QString::fromStdString(engine::toText(reader.header().get("FILTER"))).trimmed(),
                engine::bayerPatternOf(reader.header(), reader.height()).has_value()};
    } catch (const std::exception &) {
        return {};
    }
}

std::optional<LibraryGroup> readGroup(const Program &program, const QString &fileName) {
    const auto content = readGroupFile(program.state.homeFolder + fileName);
    // An unreadable group file yields nothing, and readLibrary leaves that group out.
    if (!content)
        return std::nullopt;
    LibraryGroup group;
    group.name = content->name;
    group.fileName = fileName;
    group.scaleType = content->scaleType;
    const QStringList fields = groupNameFields(content->name);
    // fields.value gives an empty string for a field that is not there, so a short group name
    // leaves those texts empty.
    group.temperatureText = fields.value(1);
    group.binText = fields.value(2);
    group.exposureText = fields.value(3);
    group.temperature = numbers::toNumber(group.temperatureText);
    group.exposure = numbers::toNumber(group.exposureText);
    readBinMode(group);
    for (FrameKind kind : kFrameKinds) {
        const auto index = static_cast<std::size_t>(kind);
        group.frameCounts[index] = static_cast<int>(content->frames[index].size());
        const QFileInfo master(masterPath(program, group.name, kind));
        // Without a master file the date stays invalid, and newestMaster skips invalid dates.
        if (master.isFile())
            group.masterDates[index] = master.lastModified();
    }
    // The flats say their filter; the master flat only when they are gone, since a master
    // stamped from frames whose type word was not "FLAT" carries none.
    const QStringList &flats = content->frames[static_cast<std::size_t>(FrameKind::Flat)];
    FlatFacts facts = flats.isEmpty() ? FlatFacts{} : flatFactsOf(flats.first());
    if (facts.filter.isEmpty()) {
        const FlatFacts master = flatFactsOf(masterPath(program, group.name, FrameKind::Flat));
        facts.filter = master.filter;
        // The filter is taken from the master even when it is empty. The colour is kept from the
        // first flat when known and otherwise taken from the master.
        facts.colour = facts.colour ? facts.colour : master.colour;
    }
    group.flatFilter = facts.filter;
    group.colourFlats = facts.colour;
    return group;
}

QString binText(int xbin, int ybin) {
    // Equal bins are printed once: 2 and 2 give "2", while 2 and 1 give "2x1".
    return xbin == ybin ? QString::number(xbin) : QStringLiteral("%1x%2").arg(xbin).arg(ybin);
}

// Temperatures and exposures as a log shows them, without float noise (-19.8, not -19.800000001).
QString shortNumber(double value) {
    // The value is rounded to thousandths first, so -19.8000000001 becomes -19800 thousandths and
    // prints as -19.8.
    return numbers::toText(std::round(value * 1000.0) / 1000.0);
}

using Candidates = std::vector<std::size_t>;

template <class Keep>
Candidates keepIf(const Candidates &candidates, Keep keep) {
    Candidates kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), keep);
    return kept;
}

} // namespace

QDateTime LibraryGroup::newestMaster() const {
    // The result stays invalid when no master is dated.
    QDateTime newest;
    for (const QDateTime &date : masterDates)
        if (date.isValid() && (!newest.isValid() || date > newest))
            newest = date;
    return newest;
}

std::vector<LibraryGroup> readLibrary(const Program &program) {
    std::vector<LibraryGroup> library;
    // Group indices match the list rows only while every group reads. A skipped group shifts the
    // ones after it, so a match's group index refers to this vector, not to a list row.
    const FileListBox &groups = *program.frmControl->File1;
    for (int row = 0; row < groups.count(); ++row)
        if (auto group = readGroup(program, groups.fileName(row)))
            library.push_back(std::move(*group));
    return library;
}

QString imageTypeText(const LightHeader &light) {
    return light.typeText.isEmpty() ? QStringLiteral("LIGHT") : light.typeText;
}

GroupMatch matchGroup(const LightHeader &light, const std::vector<LibraryGroup> &library, double tolerance) {
    GroupMatch match;
    // Only lights and frames of unknown type pass, and the problem text quotes the header's own
    // type word.
    if (light.type != ImageType::Light && light.type != ImageType::Unknown) {
        match.problem = QStringLiteral("its header says it is a calibration frame (") + light.typeText +
                        QLatin1Char(')');
        return match;
    }
    if (!light.temperature) {
        match.problem = QStringLiteral("no temperature in its header (SET-TEMP, CCD-TEMP)");
        return match;
    }
    if (!light.exposure) {
        match.problem = QStringLiteral("no exposure in its header (EXPTIME, EXPOSURE, EXP)");
        return match;
    }
    const double temperature = *light.temperature;
    const double exposure = *light.exposure;

    Candidates candidates(library.size());
    for (std::size_t index = 0; index < library.size(); ++index)
        candidates[index] = index;
    // The bins must match exactly in both directions.
    candidates = keepIf(candidates, [&](std::size_t g) {
        return library[g].xbin == light.xbin && library[g].ybin == light.ybin;
    });
    if (candidates.empty()) {
        match.problem = QStringLiteral("no group with bin ") + binText(light.xbin, light.ybin);
        return match;
    }
    // The small allowance keeps a light exactly at the tolerance inside despite binary rounding.
    candidates = keepIf(candidates, [&](std::size_t g) {
        // A group without a temperature never passes. With a tolerance of 2 and a light at -20,
        // groups from -22 to -18 pass.
        return library[g].temperature && std::fabs(*library[g].temperature - temperature) <= tolerance + 1e-9;
    });
    if (candidates.empty()) {
        match.problem = QStringLiteral("no group within ") + numbers::toText(tolerance) + QStringLiteral(" C of ") +
                        shortNumber(temperature);
        return match;
    }
    if (!light.filter.isEmpty()) {
        // Groups whose flat filter is unknown pass for any filter, and filter names are compared
        // case-insensitively. A light with no filter skips this step.
        candidates = keepIf(candidates, [&](std::size_t g) {
            return library[g].flatFilter.isEmpty() ||
                   library[g].flatFilter.compare(light.filter, Qt::CaseInsensitive) == 0;
        });
        if (candidates.empty()) {
            match.problem = QStringLiteral("no flat for filter ") + light.filter;
            return match;
        }
    }
    // A colour light's flat is levelled per colour, a monochrome light's as a whole.
    candidates = keepIf(candidates, [&](std::size_t g) {
        // Groups whose flat colour is unknown pass for both colour and monochrome lights.
        return !library[g].colourFlats || *library[g].colourFlats == light.colour;
    });
    if (candidates.empty()) {
        match.problem = light.colour ? QStringLiteral("no group of colour (Bayer) flats")
                                     : QStringLiteral("no group of monochrome flats");
        return match;
    }
    const auto exposureOff = [&](std::size_t g) { return std::fabs(*library[g].exposure - exposure); };
    // A group fits directly when the light's exposure is within 1% of the group's: a 300 s group
    // takes lights from 297 to 303 s.
    Candidates chosen = keepIf(candidates, [&](std::size_t g) {
        return library[g].exposure && exposureOff(g) <= 0.01 * std::fabs(*library[g].exposure) + 1e-9;
    });
    const bool scaled = chosen.empty();
    // Groups whose dark scales are tried only when no group fits directly, and in that case
    // nearness of exposure ranks first.
    if (scaled)
        chosen = keepIf(candidates, [&](std::size_t g) { return library[g].exposure && library[g].scalesDark(); });
    if (chosen.empty()) {
        match.problem = QStringLiteral("no group with exposure ") + shortNumber(exposure) +
                        QStringLiteral(" s or a dark scaling to it");
        return match;
    }

    // Groups are ordered by exposure gap (in the scaled case only), then by temperature gap, then
    // by newest master, with a dated master beating none, and finally by name. Every chosen group
    // has both a temperature and an exposure, so these dereferences hold.
    const auto better = [&](std::size_t a, std::size_t b) {
        if (scaled && exposureOff(a) != exposureOff(b))
            return exposureOff(a) < exposureOff(b);
        const double offA = std::fabs(*library[a].temperature - temperature);
        const double offB = std::fabs(*library[b].temperature - temperature);
        if (offA != offB)
            return offA < offB;
        const QDateTime newestA = library[a].newestMaster(), newestB = library[b].newestMaster();
        if (newestA != newestB)
            return newestA.isValid() && (!newestB.isValid() || newestA > newestB);
        return library[a].name < library[b].name;
    };
    // chosen cannot be empty here, and min_element returns the first of equally good groups.
    const std::size_t best = *std::min_element(chosen.begin(), chosen.end(), better);
    const LibraryGroup &group = library[best];
    match.group = best;
    // An example result is "bin 2, -19.8 C for -20, 120 s scaled from 60 s, filter R". The group's
    // figures are its name texts, while the light's figures are rounded by shortNumber.
    match.why = QStringLiteral("bin ") + binText(light.xbin, light.ybin) + QStringLiteral(", ") +
                shortNumber(temperature) + QStringLiteral(" C for ") + group.temperatureText + QStringLiteral(", ") +
                shortNumber(exposure) + QStringLiteral(" s");
    if (scaled)
        match.why += QStringLiteral(" scaled from ") + group.exposureText + QStringLiteral(" s");
    if (!light.filter.isEmpty())
        match.why += QStringLiteral(", filter ") + light.filter;
    return match;
}

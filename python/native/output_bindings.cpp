/*
 * Wraps one run's output set for Python, turning its C++ errors into Python exceptions. Targets
 * are added and checked first, then prepared, written and committed; closing drops the set, after
 * which the other methods raise ValueError. Writing and committing run without the interpreter
 * lock, taking it back only to draw pieces from a Python iterable.
 */
#include "python/native/output_bindings.h"

#include <pybind11/stl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/output/never_an_input.h"
#include "program/output/output_set.h"
#include "program/usage_error.h"

namespace py = pybind11;

namespace wvad {

namespace {

// The set, discarded at close(): what it has not committed is removed then,
// not whenever the garbage collector gets to it.
class PythonOutputs {
public:
    PythonOutputs() { set_.emplace(); }

    std::size_t Add(const std::string& name, bool makeFolders) {
        try {
            // A refused target is a ValueError here, whereas Failing turns the same UsageError
            // into OSError during a write or commit.
            return Set().Add(name, makeFolders);
        } catch (const UsageError& error) {
            throw py::value_error(error.what());
        }
    }
    py::dict Target(std::size_t output) {
        if (output >= Set().Size()) throw py::index_error("no such output");
        const OutputTarget& target = Set().Target(output);
        py::dict out;
        out["name"] = target.Name;
        out["path"] = target.Path.string();
        out["replaces_file"] = target.Kind == TargetKind::ReplacedFile;
        // True for standard output as well as for other streams.
        out["stream"] = target.Kind == TargetKind::Stream || target.Kind == TargetKind::StandardOutput;
        if (target.Identity)
            out["identity"] = py::make_tuple(target.Identity->Device, target.Identity->Index);
        else
            out["identity"] = py::none();
        return out;
    }
    // The program's own rule: no target may be one of the inputs, by any name.
    void RefuseInputs(const std::vector<std::string>& inputs) {
        std::vector<OutputTarget> targets;
        // Collected afresh on each call, so only targets added so far are compared with the
        // inputs.
        for (std::size_t output = 0; output < Set().Size(); ++output) targets.push_back(Set().Target(output));
        try {
            RefuseOutputsThatAreInputs(inputs, targets);
        } catch (const UsageError& error) {
            throw py::value_error(error.what());
        }
    }
    std::vector<std::string> Prepare() { return Set().Prepare(); }
    void Write(std::size_t output, std::string content) {
        if (output >= Set().Size()) throw py::index_error("no such output");
        // `content` is already a C++ string, so the work touches no Python object while the lock
        // is released. The index was checked outside, to give IndexError rather than OSError.
        Failing([&] {
            py::gil_scoped_release released;
            Set().Write(output, std::move(content));
        });
    }
    // `pieces` (an iterable of bytes, as PlotCsv gives) written a piece at a
    // time, never joined whole; what the iteration raises is raised here.
    void WritePieces(std::size_t output, const py::iterable& pieces) {
        if (output >= Set().Size()) throw py::index_error("no such output");
        py::iterator next = py::iter(pieces);
        // Declared outside the callback because the returned view points into it; the text must
        // survive until the next call overwrites it.
        std::string piece;
        std::optional<py::error_already_set> raised;
        // Carries no data and is neither of the types Failing catches, so it passes through to the
        // handler below while the Python error waits in `raised`.
        struct Stopped {};
        try {
            Failing([&] {
                py::gil_scoped_release released;
                Set().WriteInPieces(output, [&]() -> std::string_view {
                    // The iterator runs Python code, so the lock is held for each draw and
                    // released again when the callback returns.
                    py::gil_scoped_acquire held;
                    try {
                        // The comparison itself fetches the first item and may raise, which is why
                        // it stands inside the try.
                        while (next != py::iterator::sentinel()) {  // an empty piece is no end
                            piece = (*next).cast<std::string>();
                            // Advancing fetches the following item before this piece is handed
                            // over. If an iterable gives b"a" and then raises, "a" does not reach
                            // the writer.
                            ++next;
                            if (!piece.empty()) return piece;
                        }
                    } catch (py::error_already_set& error) {
                        raised.emplace(std::move(error));
                        throw Stopped{};
                    }
                    // An empty view marks the end, so it is returned only when the iterator is
                    // exhausted; pieces b"a", b"", b"b" arrive as "a", "b", then the end.
                    return {};
                });
            });
        } catch (const Stopped&) {
            // By now the lock is held again, so the stored Python exception can be raised with its
            // own type and traceback.
            throw std::move(*raised);
        }
    }
    void Commit() {
        Failing([&] {
            py::gil_scoped_release released;
            Set().Commit();
        });
    }
    // Destroys the set. A second call finds the optional empty and does nothing.
    void Close() { set_.reset(); }

private:
    // Every access to the set goes through here, except opening and closing it, so use after
    // Close() raises instead of reading an empty optional.
    OutputSet& Set() {
        if (!set_) throw py::value_error("the outputs are closed");
        return *set_;
    }
    // A write that failed as OSError, its message naming the target.
    template <typename Work>
    static void Failing(Work work) {
        // The message is copied because `error` ends with its catch block. By then `work` has
        // unwound and the interpreter lock is back, as raising OSError requires. Other exceptions
        // pass through unchanged.
        std::optional<std::string> failure;
        try {
            work();
        } catch (const OutputError& error) {
            failure = error.what();
        } catch (const UsageError& error) {
            failure = error.what();
        }
        if (failure) {
            PyErr_SetString(PyExc_OSError, failure->c_str());
            throw py::error_already_set();
        }
    }

    // Optional so that Close() can end the set's life while Python still holds the wrapper.
    std::optional<OutputSet> set_;
};

}  // namespace

// The default for make_folders exists only in this binding; Add itself takes both arguments.
void BindOutputs(py::module_& m) {
    py::class_<PythonOutputs>(m, "OutputSet",
                              "The program's outputs of one run: each written to a temporary file beside its "
                              "target, all renamed into place at commit(), or none.")
        .def(py::init<>())
        .def("add", &PythonOutputs::Add, py::arg("name"), py::arg("make_folders") = false,
             "Checks the target and gives its number; ValueError for one that cannot be written.")
        .def("target", &PythonOutputs::Target, py::arg("output"),
             "{name, path, replaces_file, stream, identity: (device, inode) or None} of an output's target.")
        .def("refuse_inputs", &PythonOutputs::RefuseInputs, py::arg("inputs"),
             "ValueError, naming both, for a target that is one of these inputs (\"-\": standard input), by any name.")
        .def("prepare", &PythonOutputs::Prepare, "Once every target is added: notes for the person.")
        .def("write", &PythonOutputs::Write, py::arg("output"), py::arg("content"),
             "The output's whole content, into its temporary file; OSError naming the target.")
        .def("write_pieces", &PythonOutputs::WritePieces, py::arg("output"), py::arg("pieces"),
             "Writes the output from an iterable of bytes, a piece at a time (once per output).")
        .def("commit", &PythonOutputs::Commit, "Every output into place, or none; OSError naming the target.")
        .def("close", &PythonOutputs::Close, "Removes what was not committed.");
}

}  // namespace wvad

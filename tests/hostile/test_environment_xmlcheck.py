"""The command-line checker in a faulty environment: the work area's parent missing or read-only,
the work area replaced by a link or owned by someone else, the disk full while members are
written, the saver plugin missing or failing. Each run reports the fault, ends with its exit
status and writes nothing where it must not."""
import os
import shutil
import subprocess

import hostile_support as hs

EXAMPLES = os.path.join(hs.SOURCE_DIR, "examples")
DIR_ERROR = "Ошибка при создании каталога "
uid = os.geteuid()
# Every folder of this test lies under one base, removed at the end.
base = hs.make_root("ostrel_environment_")
os.environ["OSTREL_TEST_TMP"] = base
root = hs.make_root("run_")
schemes = os.path.join(root, "schemes")
inputs = os.path.join(root, "inputs")
shutil.copytree(os.path.join(EXAMPLES, "schemes"), schemes)
shutil.copytree(os.path.join(EXAMPLES, "documents"), inputs)
container = os.path.join(inputs, "ExampleContainer.xml")
mounts = []


def mount_tmpfs(path, options):
    """Mounts a small tmpfs (root only); False when that is not possible here."""
    os.makedirs(path, exist_ok=True)
    if uid != 0:
        return False
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path],
                          capture_output=True).returncode == 0
    if done:
        mounts.append(path)
    return done


def run(name, tmpdir, files, extra_env=None):
    before = (hs.tree_digest(inputs), hs.tree_digest(schemes))
    outcome = hs.run_xmlcheck(["--schemes", schemes] + files, tmpdir, extra_env)
    hs.check(not outcome.timed_out, "%s: ends in time" % name)
    hs.check((hs.tree_digest(inputs), hs.tree_digest(schemes)) == before, "%s: the user's files are unchanged" % name)
    return outcome


baseline = run("baseline", hs.make_root("ostrel_env_tmp_"), [container])
hs.check(baseline.status == 1 and "Обнаружены ошибки." in baseline.out, "baseline: the container has errors (%r)" % baseline)

# The work area's parent is missing: nothing is created there.
missing = os.path.join(root, "no-such-folder")
outcome = run("TMPDIR missing", missing, [container])
hs.check(not os.path.exists(missing), "TMPDIR missing: the folder is not created")
if outcome.status == 2:
    hs.check(DIR_ERROR in outcome.err, "TMPDIR missing: the folder error is shown (%r)" % outcome)
else:
    # The system's temporary folder stands in for a TMPDIR that names no folder.
    hs.check(outcome.status == 1 and outcome.out == baseline.out, "TMPDIR missing: checked as usual (%r)" % outcome)


def refused(name, tmpdir, victim=None):
    outcome = run(name, tmpdir, [container])
    hs.check(outcome.status == 2, "%s: exit status 2 (%r)" % (name, outcome))
    hs.check(DIR_ERROR in outcome.err, "%s: the message %r (%r)" % (name, DIR_ERROR, outcome.err))
    hs.check("Файл не проверен." in outcome.out, "%s: the file is reported as not checked" % name)
    shown = [line for line in outcome.err.splitlines() if DIR_ERROR in line]
    hs.check(shown and shown[0].split(DIR_ERROR, 1)[1].strip() != "",
                   "%s: the message names the folder that could not be made (%r)" % (name, shown))
    if victim is not None:
        hs.check(hs.files_under(victim) == [] and os.listdir(victim) == [],
                 "%s: nothing written through it: %r" % (name, os.listdir(victim)))
    return outcome


# The work area's parent is read-only.
readonly = os.path.join(root, "readonly")
if mount_tmpfs(readonly, "ro,size=16k"):
    refused("TMPDIR read-only", readonly)
elif uid != 0:
    os.makedirs(readonly, exist_ok=True)
    os.chmod(readonly, 0o555)
    refused("TMPDIR read-only", readonly)
else:
    hs.skip("TMPDIR read-only", "no read-only tmpfs can be mounted and root ignores permissions")

# The private area replaced by a link to a victim folder.
linked = hs.make_root("ostrel_env_link_")
victim = hs.make_root("ostrel_env_victim_")
os.symlink(victim, os.path.join(linked, "ostrel-%d" % uid))
refused("private area is a symbolic link", linked, victim)

# The private area open to others, and owned by someone else.
opened = hs.make_root("ostrel_env_open_")
os.mkdir(os.path.join(opened, "ostrel-%d" % uid), 0o755)
os.chmod(os.path.join(opened, "ostrel-%d" % uid), 0o755)
refused("private area open to others", opened, os.path.join(opened, "ostrel-%d" % uid))
if uid == 0:
    foreign = hs.make_root("ostrel_env_foreign_")
    area = os.path.join(foreign, "ostrel-%d" % uid)
    os.mkdir(area, 0o700)
    os.chown(area, 54321, 54321)
    refused("private area owned by another user", foreign, area)
else:
    hs.skip("private area owned by another user", "needs root to give a folder to another user")

# The disk fills while the members are written: each member is bigger than the whole disk.
full = os.path.join(root, "full")
if mount_tmpfs(full, "size=64k,mode=1777"):
    with open(container, encoding="utf-8") as f:
        text = f.read()
    padding = "<!--%s-->" % ("p" * 70000)
    big = os.path.join(inputs, "BigContainer.xml")
    with open(big, "w", encoding="utf-8") as f:
        f.write(text.replace("<DeclarationKind>", padding + "<DeclarationKind>"))
    outcome = run("disk full while members are written", full, [big])
    # Members that could not be written were never checked: the summary says so.
    hs.check(outcome.status == 1 and "Не все документы были проверены." in outcome.out
             and "Ошибок не обнаружено." not in outcome.out.splitlines()[-1:],
             "disk full: a container whose members could not be written is reported as not all checked (%r)" % outcome)
    hs.check("Ошибка" in outcome.err, "disk full: the failure is reported (%r)" % outcome.err)
    hs.check(hs.private_area_only(full), "disk full: no torn member left behind: %r" % hs.files_under(full))
    os.remove(big)
else:
    hs.skip("disk full while members are written", "a tmpfs cannot be mounted here (needs root)")

# The saver plugin missing: the failure is shown once and the members are written all the same.
empty_plugins = hs.make_root("ostrel_env_plugins_")
outcome = run("saver plugin missing", hs.make_root("ostrel_env_tmp_"), [container],
              {"OSTREL_PLUGIN_PATH": empty_plugins, "OSTREL_PLUGIN_PATH_ONLY": "1"})
hs.check(outcome.status == baseline.status and outcome.out == baseline.out,
         "saver plugin missing: the same results as with it (%r)" % outcome)
hs.check(outcome.err.count("Ошибка 429 при вызове функции создания объекта OstrelXMLUtils.XMLUtilsSrv") == 1,
         "saver plugin missing: the 429 failure shown once (%r)" % outcome.err)

# The saver plugin present but failing after tearing its target: reported, then written in full.
failing = os.path.abspath(os.environ.get("OSTREL_HOSTILE_PLUGIN_DIR") or os.path.join(hs.BINARY_DIR, "tests", "hostile-plugins"))
if os.path.exists(os.path.join(failing, "OstrelXMLUtils.XMLUtilsSrv.so")):
    tmpdir = hs.make_root("ostrel_env_tmp_")
    outcome = run("saver plugin failing", tmpdir, [container],
                  {"OSTREL_PLUGIN_PATH": failing, "OSTREL_PLUGIN_PATH_ONLY": "1"})
    hs.check(outcome.status == baseline.status and outcome.out == baseline.out,
             "saver plugin failing: the same results as with a working saver (%r)" % outcome)
    hs.check("Ошибка 57 при вызове функции OstrelXMLUtils.XMLUtilsSrv.SaveXMLString: test saver: simulated write failure"
             in outcome.err, "saver plugin failing: its error is shown (%r)" % outcome.err)
    hs.check(hs.private_area_only(tmpdir), "saver plugin failing: nothing left in TMPDIR")
else:
    hs.skip("saver plugin failing", "the failing test plugin is not built in " + failing)

for path in reversed(mounts):
    subprocess.run(["umount", path], capture_output=True)
shutil.rmtree(base, ignore_errors=True)
hs.finish()

"""The C and C++ files the lints read: every source and header under a folder, whatever its
extension, and any other file there that is not plainly data (assets, documents, binaries).

A lint that finds no file to read, or is given a folder that does not exist, stops with an
error instead of passing: a check that reads nothing guards nothing.
"""
import pathlib
import sys

CXX_SUFFIXES = {'.h', '.hh', '.hpp', '.hxx', '.h++', '.inc', '.inl', '.ipp', '.tpp', '.txx',
                '.c', '.cc', '.cpp', '.cxx', '.c++', '.cppm', '.ixx', '.in'}
DATA_SUFFIXES = {'.png', '.jpg', '.jpeg', '.gif', '.bmp', '.ico', '.svg', '.ttf', '.otf',
                 '.woff', '.woff2', '.wav', '.mp3', '.ogg', '.pdf', '.xlsx', '.zip', '.qss',
                 '.css', '.qrc', '.ts', '.qm', '.json', '.md', '.txt', '.csv', '.ui', '.pro',
                 '.cmake', '.py', '.sh', '.gitignore', '.clang-format'}


def is_data(path):
    if path.suffix.lower() in DATA_SUFFIXES or path.name in ('CMakeLists.txt', 'LICENSE', 'README'):
        return True
    if path.suffix.lower() in CXX_SUFFIXES:
        return False
    with open(path, 'rb') as f:
        return b'\0' in f.read(8192)


def cxx_files(root):
    """Every C/C++ file under `root`, sorted; exits with an error when there is none."""
    root = pathlib.Path(root)
    if not root.is_dir():
        sys.exit(f'error: {root} is not a folder: nothing to check')
    files = [p for p in sorted(root.rglob('*')) if p.is_file() and not is_data(p)]
    if not files:
        sys.exit(f'error: no C or C++ file under {root}: nothing to check')
    return files

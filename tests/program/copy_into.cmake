# Copies FILES (a ;-list) into DIR, emptied first.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${DIR}")
file(COPY ${FILES} DESTINATION "${DIR}")

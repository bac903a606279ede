# Writes three.js's example module Input to Output with its bare 'three' import pointed at the
# path the monitor serves three.js on. A browser needs an import map for a bare name, and the
# page's content security policy allows no inline script to hold one.
file(READ ${Input} text)
string(REPLACE "from 'three';" "from '/three/three.module.js';" resolved "${text}")
if(resolved STREQUAL text)
  message(FATAL_ERROR "${Input} no longer imports from 'three': see how its imports are written now")
endif()
file(WRITE ${Output} "${resolved}")

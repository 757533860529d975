# Hosting tests: see below.
